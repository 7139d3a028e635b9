#pragma once
// Four channels of the switched DSD output: per lane, the direct bits (the source's own, or silence while muted)
// or the re-modulated stream, both produced side by side. From direct and muted, the change to the re-modulated
// stream comes once the bytes already buffered have been read. Every other change is planned over the switch's
// 512-byte look-ahead window (CDsdParallelBufferSwitch::findSwitchPoint): the output glides from one stream onto
// the other, following the current stream's difference from the other faded out over the window, with each bit
// the other stream's or its opposite, chosen so that the difference keeps out of the audio band and its sum ends
// on a whole number; from the last byte of the window at the latest the output is the other stream's own, so the
// change leaves no step in the audio band. Where the search finds no such glide in a window (loud high tones), the
// return to the direct bits waits for a later window, while a change away from them (a fade or a conversion starts)
// is made at once.
#include "engine/dsp/dsdout/CDeltaSigmaModulatorMultiCh.h"
#include "engine/dsp/dsdout/CDirectDsdGenerator.h"
#include "engine/dsp/dsdout/CDsdParallelBufferSwitch.h"
#include "engine/dsp/dsdout/CQuadChDspBase.h"

#include <cstdint>
#include <memory>

class CSwitchedDsdOutputQuad : public CQuadChDspBase
{
public:
    static constexpr int64_t kDelayLength = 4096;

    /// laneCount is held to 1..4 (0 gives 1). Every lane starts direct and muted.
    explicit CSwitchedDsdOutputQuad(int laneCount);
    ~CSwitchedDsdOutputQuad() override;
    CSwitchedDsdOutputQuad(const CSwitchedDsdOutputQuad&) = delete;
    CSwitchedDsdOutputQuad& operator=(const CSwitchedDsdOutputQuad&) = delete;

    void resetAll() override;
    void resetLane(int lane) override;
    /// count bits (whole bytes) per lane; every input is delayed by 4096 samples. Returns the bits produced.
    int process(const float* const* input, uint8_t* const* output, int count) override;

    bool isLaneDirect(int lane) const;
    bool isLaneDirectMuted(int lane) const;
    bool isLaneOverloaded(int lane);
    /// 0 direct and muted, 1 direct, 2 modulated.
    void setLaneMode(int mode, int lane);

    int getLaneCount() const { return laneCount; }
    const CDsdParallelBufferSwitch& getSwitch(int lane) const { return lanes[lane].bufferSwitch; }
    const CDeltaSigmaModulatorMultiCh& getModulator() const { return modulator; }

private:
    struct Lane {
        CDirectDsdGenerator generator;
        CDsdParallelBufferSwitch bufferSwitch;
        std::unique_ptr<float[]> delay;
    };

    void resetLaneState(int lane);
    int processChunks(const float* const* input, uint8_t* const* output, int count);

    Lane lanes[4];
    CDeltaSigmaModulatorMultiCh modulator;
    int32_t laneCount;
    int64_t delayLength;
    float* delayPlanes[4];
};

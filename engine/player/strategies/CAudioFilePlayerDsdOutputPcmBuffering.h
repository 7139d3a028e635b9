#pragma once
// The light strategy for PCM sources: the player thread converts the input to 176400 Hz at -6 dB (full scale
// becomes half modulation) and writes float units into the ring; the render thread interpolates linearly by the
// integer factor up to the output's DSD rate. A 176400 Hz source is only halved.
#include "engine/player/strategies/CAudioFilePlayerDsdOutputBufferingBase.h"

#include <memory>

class CFsCwInterpolation;
class CLinearInterpolation;
class CSimpleBufferPcm;

class CAudioFilePlayerDsdOutputPcmBuffering : public CAudioFilePlayerDsdOutputBufferingBase
{
public:
    static constexpr uint64_t kRingRate = 176400;
    static constexpr uint64_t kRenderSamples = 16384;
    static constexpr uint64_t kReadSamples = 4096;
    static constexpr uint64_t kUpSamples = 4096;

    /// The arbitrary-ratio stage as designed for the source rate.
    struct Design {
        int32_t taps = 0;
        int32_t cutoff = 0;
        int32_t phases = 0;
    };

    /// Switches the ring to unit mode (which clears it).
    explicit CAudioFilePlayerDsdOutputPcmBuffering(CRingBufferUnit* ring);
    ~CAudioFilePlayerDsdOutputPcmBuffering() override;

    void reset() override;
    double getDelaySeconds() override;
    bool isFiltering() override { return true; }
    int64_t produce() override;
    int64_t produceTail() override;
    int64_t render(float** planes, int64_t count) override;
    void rebuild() override;

    /// The design rule of the arbitrary-ratio stage for a source rate (also the high-quality strategy's choice
    /// for pairs outside its table).
    static Design designFor(uint64_t sourceRate);
    Design getDesign() const { return design; }
    int64_t getInterpolatorFactor() const;
    double getInputRatio() const { return inputRatio; }

private:
    /// Converts `got` frames of the read buffer to the ring rate and writes them to the ring.
    int64_t toRing(int64_t got);

    std::unique_ptr<CSimpleBufferPcm> renderBuffer;
    std::unique_ptr<CSimpleBufferPcm> readBuffer;
    std::unique_ptr<CSimpleBufferPcm> upBuffer;
    std::unique_ptr<CLinearInterpolation> interpolator;
    std::unique_ptr<CFsCwInterpolation> cwInterpolator;
    double inputRatio = 0.0;
    Design design;
};

#pragma once
// Delta-sigma modulator for any channel count: one four-lane modulator per group of four channels.
#include "engine/dsp/dsdout/CDsdOutputControl.h"
#include "engine/dsp/dsdout/CQuadChDspChAdjuster.h"

#include <cstdint>
#include <vector>

class CDeltaSigmaModulatorQuad;

class CDeltaSigmaModulatorMultiCh : public CDsdOutputControl
{
public:
    explicit CDeltaSigmaModulatorMultiCh(int16_t channels);
    ~CDeltaSigmaModulatorMultiCh() override;
    CDeltaSigmaModulatorMultiCh(const CDeltaSigmaModulatorMultiCh&) = delete;
    CDeltaSigmaModulatorMultiCh& operator=(const CDeltaSigmaModulatorMultiCh&) = delete;

    /// Always false: the modulator never plays direct.
    bool isChannelDirect(int channel) override;
    bool isChannelDirectMuted(int channel) override;
    bool isChannelOverloaded(int channel) override;
    int process(const float* const* input, uint8_t* const* output, int count) override;
    int processQuad(const float* const* input, uint8_t* const* output, int count, int firstChannel) override;
    /// No effect.
    void setChannelMode(int mode, int channel) override;
    /// 16 samples.
    int getExtraLength() override;

    void resetAll();
    void resetLane(int channel);
    /// On the channel's lane, and for the last channel also on the higher lanes that shadow it.
    void setIdleOffset(int channel);
    void clearIdleOffset(int channel);
    bool hasIdleOffset(int channel) const;

    int getChannelCount() const { return channelCount; }
    CDeltaSigmaModulatorQuad* getQuad(int index) const { return quads[index]; }

private:
    template <typename Op> void forLanes(int channel, Op op);

    CQuadChDspChAdjuster adjuster;
    std::vector<CDeltaSigmaModulatorQuad*> quads; // owned by the adjuster
    int channelCount;
};

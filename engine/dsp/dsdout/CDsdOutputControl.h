#pragma once
// The last stage of the DSD-output player: float planes at the DSD rate in, DSD byte planes out.
// Each channel is direct and muted (mode 0), direct (mode 1) or re-modulated (mode 2).
#include <cstdint>

/// Status side of a DSD output stage (no data or operations of its own).
class CDsdOutputControlStatus
{
public:
    virtual ~CDsdOutputControlStatus() = default;
};

/// Multichannel DSD output stage. Counts are one-bit samples (= input floats); channels start at 0.
class CDsdOutputControl : public CDsdOutputControlStatus
{
public:
    ~CDsdOutputControl() override = default;

    /// The channel plays the source's own DSD bits (mode 1).
    virtual bool isChannelDirect(int channel) = 0;
    /// The channel plays direct DSD silence (mode 0).
    virtual bool isChannelDirectMuted(int channel) = 0;
    /// A modulator integrator of the channel reached its clip limit since the last call; clears the record.
    virtual bool isChannelOverloaded(int channel) = 0;
    /// Processes every group of four channels; returns the smallest count produced over the groups.
    virtual int process(const float* const* input, uint8_t* const* output, int count) = 0;
    /// Processes the group that starts at firstChannel and every second group after it.
    virtual int processQuad(const float* const* input, uint8_t* const* output, int count, int firstChannel) = 0;
    /// 0 direct and muted, 1 direct, 2 modulated.
    virtual void setChannelMode(int mode, int channel) = 0;
    /// Delay in samples that the stage adds.
    virtual int getExtraLength() = 0;
};

#pragma once
// The player's chain: the dynamic control followed by trim plus volume with a gain ramp.
#include "engine/dsp/dynamics/CDynamicControl.h"

class AudioPlayerVolume;

class DynamicControlForPlayer : public CDynamicControl
{
public:
    explicit DynamicControlForPlayer(int channels);
    ~DynamicControlForPlayer() override;

    void setSampleRate(uint64_t rate) override;
    /// The base peak plus trim plus volume, in dB.
    float takePeak(unsigned channel) override;
    uint32_t process(float* const* planes, uint32_t count) override;
    uint32_t processCopy(const float* const* input, float* const* output, uint32_t count) override;
    int getActivity() const override;

    virtual float setTrimDb(float db);
    virtual float setVolumeDb(float db);
    float getVolumeDb() const;
    float getTrimDb() const;

protected:
    std::unique_ptr<AudioPlayerVolume> volume;
    std::atomic<bool> volumeIsUnity{false};
};

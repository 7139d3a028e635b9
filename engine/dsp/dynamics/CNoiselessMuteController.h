#pragma once
// Ramps the signal to and from silence over 50 ms so that starting, stopping and seeking never click.
#include <cstdint>

class CNoiselessMuteController
{
public:
    enum State : int32_t { Muted = 0, Playing = 1, Unmuting = 2, Muting = 3 };

    explicit CNoiselessMuteController(int channels);
    virtual ~CNoiselessMuteController() = default;

    void setSampleRate(uint64_t rate);
    /// Muted (true) or playing (false) at once; the ramp position returns to 0.
    void setMuteNow(bool mute);
    /// Starts (or reverses) a ramp towards muted (true) or playing (false).
    bool setMuteRamped(bool mute);
    double getRampSeconds() const { return 0.05; }
    int32_t getState() const { return state; }
    uint64_t getRampLength() const { return rampLength; }
    uint64_t getRampPosition() const { return rampPosition; }
    /// Applies the current state to a plane set in place.
    uint32_t process(float* const* planes, uint32_t count);

private:
    int32_t channelCount;
    uint64_t sampleRate = 2822400;
    uint64_t rampLength = 2822400 * 50 / 1000;
    uint64_t rampPosition = 0;
    int32_t state = Muted;
};

/*
 * A mute with two settled states and two ramp states: muted blocks are cleared, playing blocks
 * pass untouched, and ramping blocks go to the fade helpers with the ramp length and the position
 * reached so far. Process moves that position on by the block size, so one ramp can span many
 * blocks. State and position are plain members, so the caller must keep the setters and process
 * from running at the same time.
 */
#include "engine/dsp/dynamics/CNoiselessMuteController.h"

#include "engine/foundation/util/SampleHelpers.h"

CNoiselessMuteController::CNoiselessMuteController(int channels) : channelCount(channels > 0 ? channels : 0) {}

void CNoiselessMuteController::setSampleRate(uint64_t rate)
{
    if (rate != sampleRate) {
        sampleRate = rate;
        // Multiplying before dividing keeps the whole-number result precise: 44100 gives 2205
        // samples.
        rampLength = rate * 50 / 1000;
    }
}

void CNoiselessMuteController::setMuteNow(bool mute)
{
    state = mute ? Muted : Playing;
    rampPosition = 0;
}

bool CNoiselessMuteController::setMuteRamped(bool mute)
{
    // Reversing a running ramp mirrors its position, so the gain continues from where it was.
    if (mute) {
        if (state == Playing) {
            state = Muting;
        } else if (state == Unmuting) {
            state = Muting;
            // An unmute reversed at 500 of 2205 goes on as a mute at 1705, with 500 samples left.
            rampPosition = rampLength - rampPosition;
        }
    } else {
        if (state == Muted) {
            state = Unmuting;
        } else if (state == Muting) {
            state = Unmuting;
            rampPosition = rampLength - rampPosition;
        }
    }
    return mute;
}

uint32_t CNoiselessMuteController::process(float* const* planes, uint32_t count)
{
    if (planes == nullptr || channelCount == 0)
        return count;
    const auto channels = static_cast<unsigned>(channelCount);
    switch (state) {
    case Muted:
        clearFloatSamples(planes, count, channels, 0);
        break;
    case Unmuting:
        applyFadeIn(planes, planes, count, channels, rampLength, static_cast<int64_t>(rampPosition), 0);
        rampPosition += count;
        // The last block may run past the ramp's end. The position must return to 0 here because
        // setMuteRamped leaves a settled state without setting it.
        if (rampPosition >= rampLength) {
            rampPosition = 0;
            state = Playing;
        }
        break;
    case Muting:
        applyFadeOut(planes, planes, count, channels, rampLength, static_cast<int64_t>(rampPosition), 0);
        rampPosition += count;
        if (rampPosition >= rampLength) {
            rampPosition = 0;
            state = Muted;
        }
        break;
    default:
        break;
    }
    return count;
}

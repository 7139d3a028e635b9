/*
 * Applies volume and trim to planar float audio as a linear gain ramp that avoids clicks. The
 * setters store their value, and publishTarget turns the sum into a linear target and raises a
 * pending flag. At the start of the next block process takes the flag, has updateRamp aim the ramp
 * from the present gain at the target, and multiplies the samples, carrying the gains on to the
 * following block.
 */
#include "engine/dsp/dynamics/AudioPlayerVolume.h"

#include <algorithm>
#include <cmath>

AudioPlayerVolume::AudioPlayerVolume(int channels) : ramp(std::make_unique<Ramp>())
{
    *ramp = Ramp{};
    ramp->channelCount = std::clamp(channels, 0, kMaxChannels);
    // From silence: a new volume stage rises to its level over the first 50 ms.
    updateRamp(false);
}

AudioPlayerVolume::~AudioPlayerVolume() = default;

void AudioPlayerVolume::publishTarget(int kind)
{
    const float total = getTrimDb() + getVolumeDb();
    // Muting looks at the volume alone, so a positive trim cannot lift a muted volume above exact
    // zero. Otherwise -20 dB in total gives 10^-1 = 0.1.
    const float t =
        getVolumeDb() > kMuteDb ? static_cast<float>(std::pow(10.0, static_cast<double>(total) * 0.05)) : 0.0f;
    target.store(t, std::memory_order_relaxed);
    // Always a release write, so the audio thread that sees the flag also sees the new target.
    int expected = pending.load(std::memory_order_relaxed);
    // Keeps the larger of the waiting and the new kind, so a lesser request never replaces a
    // stronger one; a failed exchange reloads expected and tries again.
    while (!pending.compare_exchange_weak(expected, std::max(expected, kind), std::memory_order_release))
        ;
}

uint64_t AudioPlayerVolume::setSampleRate(uint64_t rate)
{
    if (rate != 0 && rate != getSampleRate()) {
        sampleRate.store(rate, std::memory_order_relaxed);
        publishTarget(Glide);
    }
    return getSampleRate();
}

float AudioPlayerVolume::setTrimDb(float db)
{
    if (db != getTrimDb()) {
        trimDb.store(db, std::memory_order_relaxed);
        // Glides like the volume: a trim that jumped would click.
        publishTarget(Glide);
    }
    return getTrimDb();
}

float AudioPlayerVolume::setVolumeDb(float db)
{
    if (db != getVolumeDb()) {
        volumeDb.store(db, std::memory_order_relaxed);
        publishTarget(Glide);
    }
    return getVolumeDb();
}

bool AudioPlayerVolume::isUnity() const
{
    // The settings can add up to 0 dB while the ramp is still moving, so the gain last reached
    // must be exactly 1 too.
    return getTrimDb() + getVolumeDb() == 0.0f && getCurrentGain() == 1.0f;
}

void AudioPlayerVolume::updateRamp(bool reset)
{
    Ramp& r = *ramp;
    const float t = target.load(std::memory_order_relaxed);
    // Gain change per sample: a full swing from 0 to 1 takes a twentieth of a second, 2400 samples
    // at 48000 Hz, and smaller changes take proportionally less.
    const float d = 20.0f / static_cast<float>(getSampleRate());
    if (reset)
        std::fill(std::begin(r.gains), std::end(r.gains), t);
    const float g = r.gains[0];
    const float sign = t >= g ? 1.0f : -1.0f;
    for (int k = 0; k < 4; ++k) {
        // Lane k holds the gain k samples ahead, and each lane then moves four samples at a time.
        // The bounds are the present gain and the target, so clamping ends the ramp exactly on the
        // target in either direction.
        r.offsets[k] = sign * d * static_cast<float>(k);
        r.steps[k] = sign * 4.0f * d;
        r.lower[k] = std::min(g, t);
        r.upper[k] = std::max(g, t);
    }
    for (int k = 1; k < 4; ++k)
        r.gains[k] = std::clamp(g + r.offsets[k], r.lower[k], r.upper[k]);
    currentGain.store(r.gains[0], std::memory_order_relaxed);
}

void AudioPlayerVolume::applyPending()
{
    // Reading and clearing in one step means that a target posted after this point raises the flag
    // again for the next block.
    const int kind = pending.exchange(None, std::memory_order_acquire);
    if (kind != None)
        updateRamp(false);
}

void AudioPlayerVolume::process(float* const* planes, int32_t count)
{
    // Comes before the early return, so even an empty block takes up a new target, though the gain
    // itself does not move.
    applyPending();
    Ramp& r = *ramp;
    if (count <= 0 || planes == nullptr)
        return;
    const int32_t groups = count / 4;
    const int32_t rest = count - groups * 4;
    float end[4] = {r.gains[0], r.gains[1], r.gains[2], r.gains[3]};
    for (int32_t ch = 0; ch < r.channelCount; ++ch) {
        float* s = planes[ch];
        if (s == nullptr)
            continue;
        // Every channel runs the same ramp from the block's starting gains.
        float lane[4] = {r.gains[0], r.gains[1], r.gains[2], r.gains[3]};
        for (int32_t i = 0; i < groups; ++i) {
            for (int k = 0; k < 4; ++k) {
                s[4 * i + k] *= lane[k];
                lane[k] = std::clamp(lane[k] + r.steps[k], r.lower[k], r.upper[k]);
            }
        }
        // The one to three leftover samples step singly from lane 0: a count of 10 makes two
        // groups and a rest of 2.
        float g0 = lane[0];
        for (int32_t n = 0; n < rest; ++n) {
            s[4 * groups + n] *= g0;
            g0 = std::clamp(g0 + r.offsets[1], r.lower[0], r.upper[0]);
        }
        // g0 is now the gain for the next block's first sample. After leftover samples the other
        // lanes no longer line up with it, so they are rebuilt from g0.
        end[0] = g0;
        for (int k = 1; k < 4; ++k)
            end[k] = rest > 0 ? std::clamp(g0 + r.offsets[k], r.lower[k], r.upper[k]) : lane[k];
    }
    if (r.channelCount > 0 && planes != nullptr) {
        bool anyPlane = false;
        for (int32_t ch = 0; ch < r.channelCount; ++ch)
            anyPlane = anyPlane || planes[ch] != nullptr;
        if (!anyPlane) {
            // No plane to write, but the ramp still advances with time.
            for (int32_t i = 0; i < groups; ++i)
                for (int k = 0; k < 4; ++k)
                    end[k] = std::clamp(end[k] + r.steps[k], r.lower[k], r.upper[k]);
            for (int32_t n = 0; n < rest; ++n)
                end[0] = std::clamp(end[0] + r.offsets[1], r.lower[0], r.upper[0]);
            if (rest > 0)
                for (int k = 1; k < 4; ++k)
                    end[k] = std::clamp(end[0] + r.offsets[k], r.lower[k], r.upper[k]);
        }
    }
    std::copy(std::begin(end), std::end(end), std::begin(r.gains));
    currentGain.store(r.gains[0], std::memory_order_relaxed);
}

/*
 * Simulates an audio input whose content is computed from the frame or byte index, so a test can
 * tell from the output which place in the input it came from. The tracks lie end to end on one
 * timeline: a single position runs over all of them, and the track methods translate to and from
 * it through trackStartFrame. Reads copy from that position up to limit(), advance it and pad the
 * rest of the request; seeking or choosing a track moves it and clears endOfData. The spec can
 * also slow down reads and make the input report that it is still preparing.
 */
#include "tests/engine/player/support/PlayerTestInput.h"

#include "engine/foundation/util/DsdHelpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace playertest
{

PlayerTestInput::PlayerTestInput(Spec s) : spec(std::move(s))
{
    for (int64_t frames : spec.tracks)
        total += frames;
    preparingLeft = spec.preparingPolls;
    // Without functions from the spec, the content comes from the ramp and the byte pattern below.
    if (!spec.sample)
        spec.sample = &PlayerTestInput::rampSample;
    if (!spec.dsdByte)
        spec.dsdByte = &PlayerTestInput::dsdPatternByte;
}

float PlayerTestInput::rampSample(int64_t frame, unsigned channel)
{
    // A 20-bit ramp: frame 0 gives -1, frame 0x80000 gives 0, and after 0x100000 frames it
    // repeats. Each step is exact in a float, so a value identifies its frame within one period.
    // Channel 1 is inverted, which exposes swapped channels.
    const float v = static_cast<float>((frame & 0xFFFFF) - 0x80000) / static_cast<float>(0x80000);
    return channel == 1 ? -v : v;
}

int64_t PlayerTestInput::rampFrame(float value)
{
    // Inverts the ramp of channel 0: 0.5 becomes 262144 + 524288 = 786432. Values of channel 1
    // must be negated first, and the result is the frame within one ramp period.
    return static_cast<int64_t>(std::lround(static_cast<double>(value) * 0x80000)) + 0x80000;
}

uint8_t PlayerTestInput::dsdPatternByte(int64_t byteIndex, unsigned channel)
{
    // A hash of the place, so that no stretch repeats and a run of bytes tells where it came from.
    uint64_t x = static_cast<uint64_t>(byteIndex) * 0x9E3779B97F4A7C15ull + (channel + 1) * 0xD1B54A32D192ED03ull;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return static_cast<uint8_t>(x >> 56);
}

int64_t PlayerTestInput::trackStartFrame(int track) const
{
    int64_t start = 0;
    // For tracks of 100, 200 and 300 frames, track 2 starts at 300; an index past the last track
    // gives the total.
    for (int k = 0; k < track && static_cast<size_t>(k) < spec.tracks.size(); ++k)
        start += spec.tracks[static_cast<size_t>(k)];
    return start;
}

int64_t PlayerTestInput::seek(int64_t frame)
{
    position = std::clamp<int64_t>(frame, 0, total);
    endOfData = false;
    return position;
}

int PlayerTestInput::setCurrentTrack(int track)
{
    currentTrack = std::clamp(track, 0, getTrackCount() - 1);
    position = trackStartFrame(currentTrack);
    endOfData = false;
    return currentTrack;
}

int PlayerTestInput::nextTrack()
{
    // Only the index moves on, not the position, so reading continues without a jump; at the last
    // track the index stays.
    currentTrack = std::min(currentTrack + 1, getTrackCount() - 1);
    return currentTrack;
}

int64_t PlayerTestInput::getTrackFrameCount(int track)
{
    if (track < 0 || track >= getTrackCount())
        return 0;
    return spec.tracks[static_cast<size_t>(track)];
}

int64_t PlayerTestInput::getTrackPosition(int track)
{
    // Outside the track this sticks to its ends: with tracks of 100 and 200 frames, position 150
    // reads as 100 in track 0 and 50 in track 1.
    return std::clamp<int64_t>(position - trackStartFrame(track), 0, getTrackFrameCount(track));
}

int64_t PlayerTestInput::seekTrack(int track, int64_t frame)
{
    seeks.fetch_add(1);
    currentTrack = std::clamp(track, 0, getTrackCount() - 1);
    // The frame is clamped to the track before its start is added, so a seek cannot run past the
    // track's end into later ones.
    seek(trackStartFrame(currentTrack) + std::clamp<int64_t>(frame, 0, getTrackFrameCount(currentTrack)));
    return getTrackPosition(currentTrack);
}

double PlayerTestInput::getTrackLengthSeconds(int track)
{
    return static_cast<double>(getTrackFrameCount(track)) / spec.rate;
}

double PlayerTestInput::getTrackPositionSeconds(int track)
{
    return static_cast<double>(getTrackPosition(track)) / spec.rate;
}

double PlayerTestInput::seekTrackSeconds(int track, double seconds)
{
    seekTrack(track, static_cast<int64_t>(seconds * spec.rate));
    // Asks for currentTrack, because seekTrack may have clamped the index passed in.
    return getTrackPositionSeconds(currentTrack);
}

bool PlayerTestInput::isPreparing()
{
    // Each call uses up one poll: with preparingPolls at 3, the first three calls return true and
    // later ones false.
    if (preparingLeft > 0) {
        --preparingLeft;
        return true;
    }
    return false;
}

int64_t PlayerTestInput::readFloat(float* const* planes, int64_t frames, int64_t offset)
{
    reads.fetch_add(1);
    if (spec.readDelayUs > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(spec.readDelayUs));
    const int64_t n = std::clamp<int64_t>(limit() - position, 0, frames);
    // A short read marks the end of data only while limit() lies before the total; running out at
    // the real end leaves the flag alone.
    if (n < frames && limit() < total)
        endOfData = true;
    for (unsigned ch = 0; ch < spec.channels; ++ch) {
        if (planes[ch] == nullptr)
            continue;
        float* out = planes[ch] + offset;
        if (spec.bits == 1) {
            for (int64_t i = 0; i < n; ++i) {
                const int64_t bit = position + i;
                // Bits are taken from the most significant down: bit 13 is in byte 1, shifted
                // right by 2.
                const uint8_t b = spec.dsdByte(bit / 8, ch);
                out[i] = (b >> (7 - bit % 8)) & 1 ? 1.0f : -1.0f;
            }
        } else {
            for (int64_t i = 0; i < n; ++i)
                out[i] = spec.sample(position + i, ch);
        }
        // The unread rest is zeroed, but the return value and the position count only the n real
        // frames.
        std::fill(out + n, out + frames, 0.0f);
    }
    position += n;
    return n;
}

int64_t PlayerTestInput::readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset)
{
    reads.fetch_add(1);
    if (spec.readDelayUs > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(spec.readDelayUs));
    // Whole bytes only: the position stays byte-aligned.
    const int64_t wanted = bits / 8 * 8;
    // With 20 bits left and 64 wanted, n is 16: two bytes of data, then six bytes of filling.
    const int64_t n = std::clamp<int64_t>(limit() - position, 0, wanted) / 8 * 8;
    if (n < wanted && limit() < total)
        endOfData = true;
    const int64_t firstByte = position / 8;
    for (unsigned ch = 0; ch < spec.channels; ++ch) {
        if (planes[ch] == nullptr)
            continue;
        uint8_t* out = planes[ch] + bitOffset / 8;
        for (int64_t i = 0; i < n / 8; ++i)
            out[i] = spec.dsdByte(firstByte + i, ch);
        std::fill(out + n / 8, out + wanted / 8, uint8_t{0x96});
    }
    position += n;
    return n;
}

} // namespace playertest

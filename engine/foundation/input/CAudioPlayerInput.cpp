/*
 * Builds most of the input interface on a few queries that a reader supplies: sample rate, sample
 * size, channel count, frame count, position and the frame seek. Times and percentages are worked
 * out from these on every call and nothing is cached, so they follow the position as it moves.
 * Seeks by percent or seconds are turned into a frame and passed to the virtual seek. The
 * per-track calls lead back to the whole input, which acts as its own single track 0.
 */
#include "engine/foundation/input/CAudioPlayerInput.h"

#include "engine/foundation/util/AudioHelpers.h"

#include <cmath>
#include <limits>

namespace
{

// Converts a frame position computed in double to a frame, truncating toward zero; values outside the
// 64-bit range (or not a number) saturate instead of invoking undefined behaviour.
int64_t truncateToFrame(double value)
{
    // NaN fails both range tests below and would otherwise reach the cast.
    if (std::isnan(value))
        return 0;
    // The limit lies just under 2^63 (about 9.223e18), so whatever passes both tests fits the
    // cast.
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

} // namespace

CAudioPlayerInput::CAudioPlayerInput() = default;
CAudioPlayerInput::~CAudioPlayerInput() = default;

uint64_t CAudioPlayerInput::getBitRate()
{
    // Widening the first factor keeps the whole product in 64 bits: 44100 x 16 x 2 gives 1411200.
    return static_cast<uint64_t>(getSampleRate()) * getBitsPerSample() * getChannelCount();
}

bool CAudioPlayerInput::isLossless()
{
    return true;
}

bool CAudioPlayerInput::isCompressed()
{
    return false;
}

bool CAudioPlayerInput::isVariableBitRate()
{
    return false;
}

bool CAudioPlayerInput::isFloatingPoint()
{
    return false;
}

int64_t CAudioPlayerInput::getRemainingFrames()
{
    // A position past the end makes this negative, which is reported as 0.
    const int64_t remaining = getFrameCount() - getPosition();
    return remaining > 0 ? remaining : 0;
}

double CAudioPlayerInput::getLengthSeconds()
{
    const uint32_t rate = getSampleRate();
    if (rate == 0)
        return 0.0;
    return static_cast<double>(getFrameCount()) / static_cast<double>(rate);
}

void CAudioPlayerInput::getLengthHms(int& hours, int& minutes, float& seconds)
{
    splitSecondsToHms(getLengthSeconds(), hours, minutes, seconds);
}

double CAudioPlayerInput::getProgressPercent()
{
    const double length = getLengthSeconds();
    // Covers both an empty input and a rate of 0, whose length is 0.0, before the division.
    if (length <= 0.0)
        return 0.0;
    return getPositionSeconds() / length * 100.0;
}

double CAudioPlayerInput::getPositionSeconds()
{
    const uint32_t rate = getSampleRate();
    if (rate == 0)
        return 0.0;
    return static_cast<double>(getPosition()) / static_cast<double>(rate);
}

void CAudioPlayerInput::getPositionHms(int& hours, int& minutes, float& seconds)
{
    splitSecondsToHms(getPositionSeconds(), hours, minutes, seconds);
}

double CAudioPlayerInput::seekPercent(double percent)
{
    // Half of 1001 frames is 500.5, which becomes frame 500. The percentage is not limited here,
    // so seek receives frames below 0 or past the end as they are.
    seek(truncateToFrame(percent * 0.01 * static_cast<double>(getFrameCount())));
    // Read back rather than echoed, so the caller sees where the seek landed: 500 of 1001 frames
    // gives about 49.95, not 50.
    return getProgressPercent();
}

double CAudioPlayerInput::seekSeconds(double seconds)
{
    // 1.5 seconds at 44100 is frame 66150. A rate of 0 turns any finite time into frame 0.
    seek(truncateToFrame(seconds * static_cast<double>(getSampleRate())));
    return getPositionSeconds();
}

int CAudioPlayerInput::setCurrentTrack(int)
{
    return 0;
}

int CAudioPlayerInput::getCurrentTrack()
{
    return 0;
}

int CAudioPlayerInput::nextTrack()
{
    return 0;
}

int CAudioPlayerInput::getTrackCount()
{
    return 1;
}

int64_t CAudioPlayerInput::getTrackFrameCount(int)
{
    return getFrameCount();
}

int64_t CAudioPlayerInput::getTrackRemainingFrames(int track)
{
    // Goes through the virtual track getters, so a reader that overrides those two need not
    // override this one.
    const int64_t remaining = getTrackFrameCount(track) - getTrackPosition(track);
    return remaining > 0 ? remaining : 0;
}

int64_t CAudioPlayerInput::getTrackPosition(int)
{
    return getPosition();
}

int64_t CAudioPlayerInput::seekTrack(int, int64_t frame)
{
    return seek(frame);
}

double CAudioPlayerInput::getTrackLengthSeconds(int)
{
    return getLengthSeconds();
}

void CAudioPlayerInput::getTrackLengthHms(int, int& hours, int& minutes, float& seconds)
{
    getLengthHms(hours, minutes, seconds);
}

double CAudioPlayerInput::getTrackProgressPercent(int)
{
    return getProgressPercent();
}

double CAudioPlayerInput::getTrackPositionSeconds(int)
{
    return getPositionSeconds();
}

void CAudioPlayerInput::getTrackPositionHms(int, int& hours, int& minutes, float& seconds)
{
    getPositionHms(hours, minutes, seconds);
}

double CAudioPlayerInput::seekTrackPercent(int, double percent)
{
    return seekPercent(percent);
}

double CAudioPlayerInput::seekTrackSeconds(int, double seconds)
{
    return seekSeconds(seconds);
}

int64_t CAudioPlayerInput::readFloat(float* const* planes, int64_t frames, int64_t offset)
{
    // The planes are silenced although no frames are delivered, so a caller that plays them anyway
    // hears no stale samples. The sign tests must come before the unsigned casts, where a negative
    // count would become huge.
    if (planes != nullptr && frames > 0 && offset >= 0)
        clearFloatSamples(planes, static_cast<uint64_t>(frames), getChannelCount(), static_cast<uint64_t>(offset));
    return 0;
}

int64_t CAudioPlayerInput::readInt32(int32_t* const* planes, int64_t frames, int64_t offset)
{
    if (planes != nullptr && frames > 0 && offset >= 0)
        clearInt32Samples(planes, static_cast<uint64_t>(frames), getChannelCount(), static_cast<uint64_t>(offset));
    return 0;
}

int64_t CAudioPlayerInput::readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset)
{
    // Only whole bytes are filled: 4100 bits give 512 bytes and leave the last 4 bits alone, and a
    // bit offset of 12 starts at byte 1.
    if (planes != nullptr && bits > 0 && bitOffset >= 0)
        fillDsdSilence(planes, static_cast<uint64_t>(bits / 8), getChannelCount(), static_cast<uint64_t>(bitOffset / 8),
                       0);
    return 0;
}

const std::vector<int64_t>& CAudioPlayerInput::emptyMarkerFrames()
{
    // Built on the first call and kept until the program ends, so the returned reference outlives
    // the input.
    static const std::vector<int64_t> empty;
    return empty;
}

const std::vector<int64_t>& CAudioPlayerInput::getMarkerFrames()
{
    return emptyMarkerFrames();
}

MetadataTag& CAudioPlayerInput::getMetadataTag()
{
    return metadataTag;
}

bool CAudioPlayerInput::isEndOfData()
{
    return false;
}

bool CAudioPlayerInput::isPreparing()
{
    return false;
}

void CAudioPlayerInput::prepare() {}

float CAudioPlayerInput::getPrepareProgress()
{
    return 0.0f;
}

int64_t CAudioPlayerInput::getReserved()
{
    return 0;
}

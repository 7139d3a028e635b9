/*
 * Plays several files as one continuous song. Opening merges the records of all files into one,
 * then opens a channel group for each section of the merged song, and a track number here is the
 * index of such a group. The base class does the reading; the overrides only shorten a request so
 * that it does not pass the track set as the play-through limit. That limit is an atomic, with -1
 * for none, so reads can check it without the lock. Track seeks choose the group and then position
 * it and those after it.
 */
#include "engine/foundation/song/CGaplessSongRead.h"

#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/song/CChannelGroupRead.h"
#include "engine/foundation/song/TrackInfo.h"
#include "engine/foundation/util/SampleHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// A frame from a position computed in double, truncated toward zero; out-of-range values saturate.
int64_t truncateToFrame(double value)
{
    // Converting NaN or a value outside the 64-bit range to an integer is undefined in C++, so
    // these cases are settled first. The bound 9.2e18 lies just below 2^63, about 9.223e18.
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

CAudioFileReadBase* asFileReader(CAudioPlayerInput* input)
{
    return input == nullptr ? nullptr : dynamic_cast<CAudioFileReadBase*>(input);
}

} // namespace

CGaplessSongRead::CGaplessSongRead() = default;

CGaplessSongRead::~CGaplessSongRead()
{
    // The base closes first, because the groups were opened from sections that the merged record
    // owns.
    CSongRead::close();
    mergedInfo.reset();
}

void CGaplessSongRead::close()
{
    // openSongs calls this while holding the same lock, so the lock has to let one thread enter it
    // repeatedly; seekTrack relies on that too.
    const CScopedCriticalSection guard(streamLock);
    CSongRead::close();
    mergedInfo.reset();
    currentTrack = 0;
    playThroughTrack.store(-1, std::memory_order_release);
}

// A negative track, the last one or anything beyond it removes the limit, since the song ends
// there anyway. A track already passed is raised to the one being read: with five groups and
// reading in group 3, a request for 1 sets 3, but in group 4 it clears the limit.
void CGaplessSongRead::setPlayThroughTrack(int track)
{
    const CScopedCriticalSection guard(streamLock);
    const int64_t last = static_cast<int64_t>(groups.size()) - 1;
    if (track < 0 || track >= last) {
        playThroughTrack.store(-1, std::memory_order_release);
        return;
    }
    const int64_t reading = static_cast<int64_t>(currentSection.load(std::memory_order_acquire));
    const int64_t limit = std::max<int64_t>(track, reading);
    playThroughTrack.store(limit >= last ? -1 : limit, std::memory_order_release);
}

// Under a limit, adds up what is left from the section being read through the limit track. With
// 600 frames left in the current group and an unread one of 2000 as the limit, the answer is 2600.
int64_t CGaplessSongRead::getRemainingFrames()
{
    const int64_t limit = playThroughTrack.load(std::memory_order_acquire);
    if (limit < 0)
        return CSongRead::getRemainingFrames();
    int64_t remaining = 0;
    for (auto s = static_cast<int64_t>(currentSection.load(std::memory_order_acquire));
         s <= limit && static_cast<size_t>(s) < groups.size(); ++s) {
        CChannelGroupRead* group = groups[static_cast<size_t>(s)];
        // A position past the reported length counts as nothing left instead of reducing the share
        // of the other groups.
        remaining += std::max<int64_t>(group->getFrameCount() - group->getPosition(), 0);
    }
    return remaining;
}

int64_t CGaplessSongRead::readableFrames(int64_t wanted)
{
    if (playThroughTrack.load(std::memory_order_acquire) < 0)
        return wanted;
    // Once the limit track is used up this gives 0, and the base is asked for no frames.
    return std::min(wanted, getRemainingFrames());
}

int64_t CGaplessSongRead::readFloat(float* const* planes, int64_t frames, int64_t offset)
{
    return CSongRead::readFloat(planes, readableFrames(frames), offset);
}

int64_t CGaplessSongRead::readInt32(int32_t* const* planes, int64_t frames, int64_t offset)
{
    return CSongRead::readInt32(planes, readableFrames(frames), offset);
}

int64_t CGaplessSongRead::readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset)
{
    // Whole bytes only: fewer than 8 bits before the end are never read, as at the end of a file.
    int64_t readable = readableFrames(bits);
    // Only a shortened request is rounded: 100 bits left of 4096 wanted become 96, while a request
    // that fits passes unchanged.
    if (readable < bits)
        readable -= readable % 8;
    return CSongRead::readDsd(planes, readable, bitOffset);
}

// Compares each file with the first one only. A single input, or one that is not a file reader,
// rules gapless play out.
bool CGaplessSongRead::canPlayGapless(const std::vector<CAudioPlayerInput*>& inputs)
{
    if (inputs.size() < 2)
        return false;
    std::vector<CAudioFileReadBase*> readers;
    for (CAudioPlayerInput* input : inputs) {
        CAudioFileReadBase* reader = asFileReader(input);
        if (reader == nullptr)
            return false;
        readers.push_back(reader);
    }
    const Melvane::TrackInfo first(*readers.front());
    for (size_t i = 1; i < readers.size(); ++i) {
        const Melvane::TrackInfo other(*readers[i]);
        if (!first.isSameFormat(&other, true))
            return false;
    }
    return true;
}

// The song already open is closed before the new list is examined, so a refused list leaves
// nothing open. The inputs serve only to supply their records; playing uses the groups opened
// further down.
bool CGaplessSongRead::openSongs(const std::vector<CAudioPlayerInput*>& inputs, bool rebuildMarkers)
{
    const CScopedCriticalSection guard(streamLock);
    close();
    if (inputs.empty())
        return false;
    std::vector<CAudioFileReadBase*> readers;
    for (CAudioPlayerInput* input : inputs) {
        CAudioFileReadBase* reader = asFileReader(input);
        if (reader == nullptr)
            return false;
        readers.push_back(reader);
    }

    auto merged = std::make_unique<Melvane::TrackInfo>(*readers.front());
    // Holds the summed length of the files already merged, which moves later markers onto the
    // common time line: after files of 10 and 20 seconds, a marker at 3 seconds lands at 33.
    double offset = merged->getLengthSeconds();
    for (size_t i = 1; i < readers.size(); ++i) {
        const Melvane::TrackInfo info(*readers[i]);
        for (uint32_t s = 0; s < info.song.getSectionCount(); ++s)
            merged->song.addSection()->assign(*info.song.getSection(s));
        for (uint64_t m = 0; m < info.markers.getCount(); ++m)
            merged->addMarker(info.markers.get(static_cast<int32_t>(m)) + offset);
        offset += info.getLengthSeconds();
    }
    mergedInfo = std::move(merged);

    // The groups open every file once; the merged record then takes its numbers, length and flags from them,
    // so they describe the whole group (the texts stay the first file's).
    const CPlaylistSong& song = mergedInfo->song;
    for (uint32_t s = 0; s < song.getSectionCount(); ++s)
        if (!addGroup(*song.getSection(s))) {
            close();
            return false;
        }
    // Each group has checked only its own tracks; this compares the groups with one another.
    if (!groupsAgreeInRate()) {
        close();
        return false;
    }
    if (rebuildMarkers)
        buildMarkers();
    else
        markerFrames.assign(song.markerFrames.begin(), song.markerFrames.end());
    // Comes last because it reads its figures from this object, which must be fully open by then.
    mergedInfo->updateFromOpenSong(*this);
    return true;
}

// Selects the group without moving its position. The upper bound is applied first, so an empty
// song gives -1 and then 0.
int CGaplessSongRead::setCurrentTrack(int track)
{
    const CScopedCriticalSection guard(streamLock);
    const int64_t count = static_cast<int64_t>(groups.size());
    int64_t t = track;
    if (t >= count)
        t = count - 1;
    if (t < 0)
        t = 0;
    currentTrack = t;
    currentSection = static_cast<uint64_t>(t);
    return static_cast<int>(t);
}

int CGaplessSongRead::getCurrentTrack()
{
    return static_cast<int>(currentTrack);
}

// Advances only the track number and stops at the last track; currentSection, and with it the
// place being read, stays as it is.
int CGaplessSongRead::nextTrack()
{
    const CScopedCriticalSection guard(streamLock);
    const int64_t last = static_cast<int64_t>(groups.size()) - 1;
    const int64_t next = std::max<int64_t>(0, std::min<int64_t>(currentTrack + 1, last));
    currentTrack = next;
    return static_cast<int>(next);
}

int CGaplessSongRead::getTrackCount()
{
    return static_cast<int>(groups.size());
}

int64_t CGaplessSongRead::getTrackFrameCount(int track)
{
    return isTrack(track) ? groups[static_cast<size_t>(track)]->getFrameCount() : 0;
}

int64_t CGaplessSongRead::getTrackPosition(int track)
{
    return isTrack(track) ? groups[static_cast<size_t>(track)]->getPosition() : 0;
}

int64_t CGaplessSongRead::seekTrack(int track, int64_t frame)
{
    const CScopedCriticalSection guard(streamLock);
    if (groups.empty())
        return 0;
    const int t = setCurrentTrack(track);
    groups[static_cast<size_t>(t)]->seek(frame);
    // Later groups go back to their start, so play runs on into them from frame 0 even if they
    // were heard before. Earlier groups keep their positions.
    for (size_t j = static_cast<size_t>(t) + 1; j < groups.size(); ++j)
        groups[j]->seek(0);
    return getTrackPosition(t);
}

double CGaplessSongRead::getTrackLengthSeconds(int track)
{
    const uint32_t rate = getSampleRate();
    if (rate == 0)
        return 0.0;
    return static_cast<double>(getTrackFrameCount(track)) / static_cast<double>(rate);
}

double CGaplessSongRead::getTrackPositionSeconds(int track)
{
    const uint32_t rate = getSampleRate();
    if (rate == 0)
        return 0.0;
    return static_cast<double>(getTrackPosition(track)) / static_cast<double>(rate);
}

void CGaplessSongRead::getTrackLengthHms(int track, int& hours, int& minutes, float& seconds)
{
    splitSecondsToHms(getTrackLengthSeconds(track), hours, minutes, seconds);
}

void CGaplessSongRead::getTrackPositionHms(int track, int& hours, int& minutes, float& seconds)
{
    splitSecondsToHms(getTrackPositionSeconds(track), hours, minutes, seconds);
}

double CGaplessSongRead::getTrackProgressPercent(int track)
{
    // A length of 0 covers an unknown rate, an invalid track and an empty one, so the division
    // below is always by a positive number.
    const double length = getTrackLengthSeconds(track);
    if (length <= 0.0)
        return 0.0;
    return getTrackPositionSeconds(track) / length * 100.0;
}

double CGaplessSongRead::seekTrackPercent(int track, double percent)
{
    // 25 percent of a track of 441000 frames is frame 110250. The result is computed from the
    // position reached, so it can differ slightly from the percentage asked for.
    seekTrack(track, truncateToFrame(percent * 0.01 * static_cast<double>(getTrackFrameCount(track))));
    return getTrackProgressPercent(track);
}

double CGaplessSongRead::seekTrackSeconds(int track, double seconds)
{
    // At 44100 Hz, 1.5 seconds is frame 66150; fractions of a frame are dropped.
    seekTrack(track, truncateToFrame(static_cast<double>(getSampleRate()) * seconds));
    return getTrackPositionSeconds(track);
}

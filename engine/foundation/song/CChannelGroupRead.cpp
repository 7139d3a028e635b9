/*
 * Combines several track readers into one input whose channels lie side by side. Opening creates
 * the readers, insists on one sample rate, notes the longest track and sizes the pointer tables
 * that the reads use. Every read then walks the tracks in order, hands each one the next output
 * planes and returns the largest count that a track delivered. Length and position come from the
 * longest track, while most format properties come from the first. Opening, seeking, reading and
 * reopening take the stream lock; the plain getters here do not.
 */
#include "engine/foundation/song/CChannelGroupRead.h"

#include "engine/foundation/song/CTrackRead.h"
#include "engine/foundation/util/AudioHelpers.h"

#include <algorithm>

namespace
{

// A group without tracks answers with these values instead of zeros; its bit rate is then 44100 *
// 16 = 705600, one channel's worth.
constexpr uint32_t kEmptySampleRate = 44100;
constexpr uint32_t kEmptyBitsPerSample = 16;

} // namespace

CChannelGroupRead::CChannelGroupRead() = default;

CChannelGroupRead::~CChannelGroupRead()
{
    destroyTracks();
}

// The group owns its readers through plain pointers, so this is the place where they are deleted.
// It takes no lock itself; open calls it with the lock held. Resetting longestTrack matters to
// open, which sets the index only when it meets a track longer than the first.
void CChannelGroupRead::destroyTracks()
{
    while (!trackReads.empty()) {
        delete trackReads.back();
        trackReads.pop_back();
    }
    planeScratchFloat.clear();
    planeScratchInt32.clear();
    planeScratchDsd.clear();
    longestTrack = 0;
}

bool CChannelGroupRead::open(const CPlaylistSection& section)
{
    const CScopedCriticalSection guard(streamLock);
    destroyTracks();
    // A section without a track has nothing to play and no format to agree on.
    if (section.getTrackCount() == 0)
        return false;
    for (uint32_t i = 0; i < section.getTrackCount(); ++i) {
        // Room is made before the reader is created, so push_back cannot fail for lack of memory
        // and leave a reader that nobody owns.
        trackReads.reserve(trackReads.size() + 1);
        auto* track = new CTrackRead();
        trackReads.push_back(track);
        // The reader is already in the list, so destroyTracks deletes it together with those
        // opened before it; a partly opened group is never kept.
        if (!track->open(*section.getTrack(i))) {
            destroyTracks();
            return false;
        }
    }
    // One frame count and one seek position serve all tracks, which only works when a frame lasts
    // equally long in each.
    const uint32_t rate = trackReads.front()->getSampleRate();
    for (size_t i = 1; i < trackReads.size(); ++i)
        if (trackReads[i]->getSampleRate() != rate) {
            destroyTracks();
            return false;
        }
    int64_t longest = trackReads.front()->getFrameCount();
    uint32_t widest = 0;
    for (size_t i = 0; i < trackReads.size(); ++i) {
        const int64_t frames = trackReads[i]->getFrameCount();
        // Equal lengths keep the earlier track: for 100, 300 and 300 frames the index is 1.
        if (frames > longest) {
            longest = frames;
            longestTrack = static_cast<uint32_t>(i);
        }
        widest = std::max(widest, trackReads[i]->getChannelCount());
    }
    // Tracks are read one after another, so the tables need room for the widest track, not for the
    // sum of all channels.
    planeScratchFloat.assign(widest, nullptr);
    planeScratchInt32.assign(widest, nullptr);
    planeScratchDsd.assign(widest, nullptr);
    return true;
}

// The lock keeps the count from changing while a read is dealing out planes.
void CChannelGroupRead::setOutputChannelCount(uint16_t count)
{
    const CScopedCriticalSection guard(streamLock);
    outputChannelCount = count;
}

const char* CChannelGroupRead::getFormatName()
{
    return trackReads.empty() ? "" : trackReads.front()->getFormatName();
}

uint32_t CChannelGroupRead::getSampleRate()
{
    return trackReads.empty() ? kEmptySampleRate : trackReads.front()->getSampleRate();
}

uint32_t CChannelGroupRead::getBitsPerSample()
{
    return trackReads.empty() ? kEmptyBitsPerSample : trackReads.front()->getBitsPerSample();
}

// This total is also the number of output planes the tracks would occupy; it is 0 for an empty
// group, unlike rate and sample size.
uint32_t CChannelGroupRead::getChannelCount()
{
    uint16_t channels = 0;
    for (CTrackRead* track : trackReads)
        channels = static_cast<uint16_t>(channels + track->getChannelCount());
    return channels;
}

// The tracks are consumed at the same time, so their rates add up.
uint64_t CChannelGroupRead::getBitRate()
{
    if (trackReads.empty())
        return static_cast<uint64_t>(kEmptySampleRate) * kEmptyBitsPerSample;
    uint64_t sum = 0;
    for (CTrackRead* track : trackReads)
        sum += track->getBitRate();
    return sum;
}

// Opening compares only sample rates, so this and the next three answers describe the first track
// and need not hold for the others.
bool CChannelGroupRead::isLossless()
{
    return trackReads.empty() ? true : trackReads.front()->isLossless();
}

bool CChannelGroupRead::isCompressed()
{
    return trackReads.empty() ? false : trackReads.front()->isCompressed();
}

bool CChannelGroupRead::isVariableBitRate()
{
    return trackReads.empty() ? false : trackReads.front()->isVariableBitRate();
}

bool CChannelGroupRead::isFloatingPoint()
{
    return trackReads.empty() ? false : trackReads.front()->isFloatingPoint();
}

int64_t CChannelGroupRead::getFrameCount()
{
    // The comparison also covers an empty group, because index 0 is not below a size of 0.
    return longestTrack < trackReads.size() ? trackReads[longestTrack]->getFrameCount() : 0;
}

int64_t CChannelGroupRead::getPosition()
{
    return longestTrack < trackReads.size() ? trackReads[longestTrack]->getPosition() : 0;
}

// Every track goes to the same frame to stay aligned; the value returned is the position of the
// longest one.
int64_t CChannelGroupRead::seek(int64_t frame)
{
    const CScopedCriticalSection guard(streamLock);
    for (CTrackRead* track : trackReads)
        track->seek(frame);
    return getPosition();
}

// These specializations choose the pointer table by sample type, which lets readTracks be written
// once for all three formats.
template <> std::vector<float*>& CChannelGroupRead::scratchFor<float>()
{
    return planeScratchFloat;
}

template <> std::vector<int32_t*>& CChannelGroupRead::scratchFor<int32_t>()
{
    return planeScratchInt32;
}

template <> std::vector<uint8_t*>& CChannelGroupRead::scratchFor<uint8_t>()
{
    return planeScratchDsd;
}

// Count and offset are frames for PCM and bits for DSD. They pass through unchanged, so the copy
// and clear functions must convert them where their helpers expect bytes.
template <class Sample, class ReadFn, class CopyFn, class ClearFn>
int64_t CChannelGroupRead::readTracks(Sample* const* planes, int64_t count, int64_t offset, ReadFn read,
                                      CopyFn copyPlane0To1, ClearFn clearPlane)
{
    if (planes == nullptr || count <= 0 || offset < 0)
        return 0;
    const CScopedCriticalSection guard(streamLock);
    std::vector<Sample*>& scratch = scratchFor<Sample>();
    uint32_t g = 0; // next output plane
    int64_t result = 0;
    for (CTrackRead* track : trackReads) {
        const uint32_t channels = track->getChannelCount();
        if (channels > scratch.size()) {
            // The track changed shape since opening (a reopened file): it cannot be read into the planes.
            g += channels;
            continue;
        }
        // Channels beyond the output get a null plane, yet their track is still read and so keeps
        // pace. With two stereo tracks and three outputs, the second track receives planes[2] and
        // null.
        for (uint32_t k = 0; k < channels; ++k, ++g)
            scratch[k] = g < outputChannelCount ? planes[g] : nullptr;
        // The largest count wins, so a short track that has run out does not cut the read of a
        // longer one.
        result = std::max(result, read(track, scratch.data(), count, offset));
    }
    // Here g is the number of channels of all tracks, skipped ones included. A single channel with
    // six outputs is copied to plane 1 and planes 2 to 5 are silenced; without tracks every plane
    // is silenced and the result is 0.
    if (g < outputChannelCount) {
        uint32_t firstSilent = g;
        if (g == 1) {
            // One channel in all: it plays on both of the first two planes.
            copyPlane0To1(count, offset);
            firstSilent = 2;
        }
        for (uint32_t p = firstSilent; p < outputChannelCount; ++p)
            clearPlane(planes[p], count, offset);
    }
    return result;
}

int64_t CChannelGroupRead::readFloat(float* const* planes, int64_t frames, int64_t offset)
{
    return readTracks(
        planes, frames, offset,
        [](CTrackRead* track, float* const* p, int64_t n, int64_t at) { return track->readFloat(p, n, at); },
        [planes](int64_t n, int64_t at) {
            // A null first plane means the channel was not delivered, so there is nothing to copy.
            if (planes[0] != nullptr)
                copySamples(planes, planes + 1, static_cast<uint64_t>(n), 1, static_cast<uint64_t>(at),
                            static_cast<uint64_t>(at));
        },
        [](float* plane, int64_t n, int64_t at) {
            clearFloatSamples(&plane, static_cast<uint64_t>(n), 1, static_cast<uint64_t>(at));
        });
}

int64_t CChannelGroupRead::readInt32(int32_t* const* planes, int64_t frames, int64_t offset)
{
    return readTracks(
        planes, frames, offset,
        [](CTrackRead* track, int32_t* const* p, int64_t n, int64_t at) { return track->readInt32(p, n, at); },
        [planes](int64_t n, int64_t at) {
            if (planes[0] != nullptr)
                copySamples(planes, planes + 1, static_cast<uint64_t>(n), 1, static_cast<uint64_t>(at),
                            static_cast<uint64_t>(at));
        },
        [](int32_t* plane, int64_t n, int64_t at) {
            clearInt32Samples(&plane, static_cast<uint64_t>(n), 1, static_cast<uint64_t>(at));
        });
}

int64_t CChannelGroupRead::readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset)
{
    return readTracks(
        planes, bits, bitOffset,
        [](CTrackRead* track, uint8_t* const* p, int64_t n, int64_t at) { return track->readDsd(p, n, at); },
        [planes](int64_t n, int64_t at) {
            // The helpers count bytes: 4096 bits at bit offset 64 become 512 bytes from byte 8.
            if (planes[0] != nullptr)
                copyChannelBytes(planes, planes + 1, static_cast<uint64_t>(n / 8), 1, static_cast<uint64_t>(at / 8),
                                 static_cast<uint64_t>(at / 8));
        },
        [](uint8_t* plane, int64_t n, int64_t at) {
            // DSD silence is a bit pattern; bytes of zero would stand for a constant full-scale
            // level.
            fillDsdSilence(&plane, static_cast<uint64_t>(n / 8), 1, static_cast<uint64_t>(at / 8), 0);
        });
}

const std::vector<int64_t>& CChannelGroupRead::getMarkerFrames()
{
    return trackReads.empty() ? emptyMarkerFrames() : trackReads.front()->getMarkerFrames();
}

MetadataTag& CChannelGroupRead::getMetadataTag()
{
    return trackReads.empty() ? metadataTag : trackReads.front()->getMetadataTag();
}

bool CChannelGroupRead::isEndOfData()
{
    for (CTrackRead* track : trackReads)
        if (track->isEndOfData())
            return true;
    return false;
}

bool CChannelGroupRead::isPreparing()
{
    for (CTrackRead* track : trackReads)
        if (track->isPreparing())
            return true;
    return false;
}

void CChannelGroupRead::prepare()
{
    for (auto it = trackReads.rbegin(); it != trackReads.rend(); ++it)
        (*it)->prepare();
}

// Averages only the tracks still preparing, so the value can drop: with tracks at 90 and 30 it is
// 60, and once the first finishes it is 30. It is also 0 when nothing is preparing, so isPreparing
// is needed to tell the two cases apart.
float CChannelGroupRead::getPrepareProgress()
{
    float sum = 0.0f;
    int preparing = 0;
    for (CTrackRead* track : trackReads)
        if (track->isPreparing()) {
            sum += track->getPrepareProgress();
            ++preparing;
        }
    return preparing == 0 ? 0.0f : sum / static_cast<float>(preparing);
}

bool CChannelGroupRead::isOnOpticalDisc()
{
    for (CTrackRead* track : trackReads)
        if (track->isOnOpticalDisc())
            return true;
    return false;
}

bool CChannelGroupRead::reopen()
{
    const CScopedCriticalSection guard(streamLock);
    bool all = true;
    // The call stands before "&& all" so that a failure does not keep the remaining tracks from
    // being reopened. The pointer tables keep their size, which is why readTracks checks the
    // channel count again.
    for (CTrackRead* track : trackReads)
        all = track->reopen() && all;
    return all;
}

int64_t CChannelGroupRead::getReserved()
{
    return trackReads.empty() ? 0 : trackReads.front()->getReserved();
}

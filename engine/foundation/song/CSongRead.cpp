/*
 * Joins the channel groups of a song's sections into one input. open builds a group per section,
 * and reads, seeks and positions then go through the sequenceread helpers, which work on the group
 * list and the shared index currentSection. Format queries are answered by the first group, with
 * fixed defaults when there is none, while length and channel count take in all groups. Reads,
 * seeks and changes to the list hold the stream lock; plain queries do not, so the list must not
 * change while they run.
 */
#include "engine/foundation/song/CSongRead.h"

#include "engine/foundation/song/CChannelGroupRead.h"
#include "engine/foundation/song/SequenceRead.h"
#include "engine/foundation/util/AudioHelpers.h"

#include <algorithm>

CSongRead::CSongRead() = default;

CSongRead::~CSongRead()
{
    // Named with its class because a virtual call from a base destructor cannot reach an override
    // in a derived class.
    CSongRead::close();
}

void CSongRead::close()
{
    // Waits for a read in progress, so no group is deleted while it is being read. open and
    // addGroup nest this lock, so it has to be reentrant.
    const CScopedCriticalSection guard(streamLock);
    while (!groups.empty()) {
        delete groups.back();
        groups.pop_back();
    }
    markerFrames.clear();
    // The index must not outlive the groups it pointed into; the next open starts reading at the
    // first section.
    currentSection = 0;
}

bool CSongRead::addGroup(const CPlaylistSection& section)
{
    groups.reserve(groups.size() + 1);
    auto* group = new CChannelGroupRead();
    // The group joins the list before it is opened, so one that fails to open is still owned and
    // is deleted by the close in open.
    groups.push_back(group);
    // Set before open, so the group already knows its output width when its files are opened.
    group->setOutputChannelCount(outputChannelCount);
    return group->open(section);
}

bool CSongRead::groupsAgreeInRate()
{
    // Starts at 1 because the first group is the reference; with no group or one group the loop
    // does not run and the answer is true.
    for (size_t i = 1; i < groups.size(); ++i)
        if (groups[i]->getSampleRate() != groups.front()->getSampleRate())
            return false;
    return true;
}

bool CSongRead::open(const CPlaylistSong& song, bool rebuildMarkers)
{
    const CScopedCriticalSection guard(streamLock);
    // This call is virtual, so a derived reader also drops the state its own close handles. It
    // also empties markerFrames, to which buildMarkers only appends.
    close();
    for (uint32_t i = 0; i < song.getSectionCount(); ++i)
        if (!addGroup(*song.getSection(i))) {
            close();
            return false;
        }
    if (!groupsAgreeInRate()) {
        close();
        return false;
    }
    // The song's own markers are copied without any offset; rebuilt ones come from the opened
    // groups, so this has to follow the loop that opens them.
    if (rebuildMarkers)
        buildMarkers();
    else
        markerFrames.assign(song.markerFrames.begin(), song.markerFrames.end());
    return true;
}

void CSongRead::buildMarkers()
{
    // With groups of 1000 and 500 frames, a marker at 20 in the second is stored as 1020, and a
    // third group would start at 1500.
    int64_t offset = 0;
    for (CChannelGroupRead* group : groups) {
        for (const int64_t frame : group->getMarkerFrames())
            markerFrames.push_back(frame + offset);
        offset += group->getFrameCount();
    }
}

void CSongRead::setOutputChannelCount(uint16_t count)
{
    const CScopedCriticalSection guard(streamLock);
    // Kept as well as passed on, since addGroup hands it to groups made later and the silence
    // fills use it.
    outputChannelCount = count;
    for (CChannelGroupRead* group : groups)
        group->setOutputChannelCount(count);
}

uint32_t CSongRead::getSectionCount() const
{
    return static_cast<uint32_t>(groups.size());
}

const char* CSongRead::getFormatName()
{
    return groups.empty() ? "" : groups.front()->getFormatName();
}

uint32_t CSongRead::getSampleRate()
{
    return groups.empty() ? sequenceread::kEmptySampleRate : groups.front()->getSampleRate();
}

uint32_t CSongRead::getBitsPerSample()
{
    return groups.empty() ? sequenceread::kEmptyBitsPerSample : groups.front()->getBitsPerSample();
}

uint32_t CSongRead::getChannelCount()
{
    // Sections must agree in sample rate but not in channels, so the widest one counts: sections
    // of 2 and 6 channels give 6. Without groups the result is 0.
    uint16_t channels = 0;
    for (CChannelGroupRead* group : groups)
        channels = std::max(channels, static_cast<uint16_t>(group->getChannelCount()));
    return channels;
}

uint64_t CSongRead::getBitRate()
{
    if (groups.empty())
        return static_cast<uint64_t>(sequenceread::kEmptySampleRate) * sequenceread::kEmptyBitsPerSample;
    return groups.front()->getBitRate();
}

bool CSongRead::isLossless()
{
    return groups.empty() ? true : groups.front()->isLossless();
}

bool CSongRead::isCompressed()
{
    return groups.empty() ? false : groups.front()->isCompressed();
}

bool CSongRead::isVariableBitRate()
{
    return groups.empty() ? false : groups.front()->isVariableBitRate();
}

bool CSongRead::isFloatingPoint()
{
    return groups.empty() ? false : groups.front()->isFloatingPoint();
}

int64_t CSongRead::getFrameCount()
{
    return sequenceread::frameCount(groups);
}

int64_t CSongRead::getPosition()
{
    return sequenceread::position(groups, currentSection);
}

int64_t CSongRead::seek(int64_t frame)
{
    const CScopedCriticalSection guard(streamLock);
    if (!sequenceread::seek(groups, currentSection, frame))
        return 0;
    // Returns the position the groups now report, not the frame that was asked for.
    return getPosition();
}

template <class Sample, class ReadFn, class FillFn>
int64_t CSongRead::readAcross(Sample* const* planes, int64_t count, int64_t offset, ReadFn read, FillFn fill)
{
    if (planes == nullptr || count <= 0 || offset < 0)
        return 0;
    const CScopedCriticalSection guard(streamLock);
    // done is what earlier groups delivered in this call. With offset 200 and 300 frames from the
    // first group, the next group writes from 500, right behind them.
    const int64_t total =
        sequenceread::readAcross(groups, currentSection, count, [&](CChannelGroupRead* group, int64_t n, int64_t done) {
            return read(group, n, offset + done);
        });
    // Whatever no section delivered is silence, from the caller's offset plus the frames delivered.
    if (total < count)
        fill(count - total, offset + total);
    // Silence is not counted, so a result below count tells the caller where the real data
    // stopped.
    return total;
}

int64_t CSongRead::readFloat(float* const* planes, int64_t frames, int64_t offset)
{
    return readAcross(
        planes, frames, offset,
        [planes](CChannelGroupRead* group, int64_t n, int64_t at) { return group->readFloat(planes, n, at); },
        [this, planes](int64_t n, int64_t at) {
            // Clears by the output channel count, not the song's own, so planes beyond the
            // source's channels fall silent too.
            clearFloatSamples(planes, static_cast<uint64_t>(n), outputChannelCount, static_cast<uint64_t>(at));
        });
}

int64_t CSongRead::readInt32(int32_t* const* planes, int64_t frames, int64_t offset)
{
    return readAcross(
        planes, frames, offset,
        [planes](CChannelGroupRead* group, int64_t n, int64_t at) { return group->readInt32(planes, n, at); },
        [this, planes](int64_t n, int64_t at) {
            clearInt32Samples(planes, static_cast<uint64_t>(n), outputChannelCount, static_cast<uint64_t>(at));
        });
}

int64_t CSongRead::readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset)
{
    return readAcross(
        planes, bits, bitOffset,
        [planes](CChannelGroupRead* group, int64_t n, int64_t at) { return group->readDsd(planes, n, at); },
        [this, planes](int64_t n, int64_t at) {
            // Lengths and offsets arrive in bits, but the fill works in bytes: 64 missing bits at
            // bit 32 become 8 bytes from byte 4.
            fillDsdSilence(planes, static_cast<uint64_t>(n / 8), outputChannelCount, static_cast<uint64_t>(at / 8), 0);
        });
}

const std::vector<int64_t>& CSongRead::getMarkerFrames()
{
    return markerFrames;
}

MetadataTag& CSongRead::getMetadataTag()
{
    // A reference must refer to something, so without a group the reader's own tag stands in.
    return groups.empty() ? metadataTag : groups.front()->getMetadataTag();
}

bool CSongRead::isEndOfData()
{
    // Loaded once, so the bounds test and the access use the same index even if a read moves on in
    // between.
    const uint64_t at = currentSection.load(std::memory_order_acquire);
    return at < groups.size() ? groups[at]->isEndOfData() : false;
}

bool CSongRead::isPreparing()
{
    for (CChannelGroupRead* group : groups)
        if (group->isPreparing())
            return true;
    return false;
}

void CSongRead::prepare()
{
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        (*it)->prepare();
}

float CSongRead::getPrepareProgress()
{
    float sum = 0.0f;
    int preparing = 0;
    for (CChannelGroupRead* group : groups)
        if (group->isPreparing()) {
            sum += group->getPrepareProgress();
            ++preparing;
        }
    // A mean over the groups still preparing: 0.9 and 0.3 give 0.6, and once the first is done it
    // drops out and leaves 0.3. With none preparing it is 0, so ask isPreparing to learn whether
    // the work is over.
    return preparing == 0 ? 0.0f : sum / static_cast<float>(preparing);
}

bool CSongRead::isOnOpticalDisc()
{
    for (CChannelGroupRead* group : groups)
        if (group->isOnOpticalDisc())
            return true;
    return false;
}

bool CSongRead::reopen()
{
    const CScopedCriticalSection guard(streamLock);
    bool all = true;
    // reopen stands left of the &&, so the remaining groups are still reopened after one has
    // failed.
    for (CChannelGroupRead* group : groups)
        all = group->reopen() && all;
    return all;
}

int64_t CSongRead::getReserved()
{
    return groups.empty() ? 0 : groups.front()->getReserved();
}

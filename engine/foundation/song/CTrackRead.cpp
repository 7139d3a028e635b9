/*
 * Plays the file segments of one track in order as a single input. open creates a reader per
 * segment through addFile, which refuses a file that does not fit the ones before it, and gathers
 * the markers on the track's own time line. Reads, seeks and positions pass through the
 * sequenceread helpers with the reader list and the shared index currentFile. Format queries go to
 * the first reader, or give fixed defaults for an empty track. The stream lock guards opening,
 * reads, seeks and reopening.
 */
#include "engine/foundation/song/CTrackRead.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/song/SequenceRead.h"
#include "engine/foundation/util/AudioHelpers.h"

#include <algorithm>
#include <limits>

CTrackRead::CTrackRead() = default;

CTrackRead::~CTrackRead()
{
    destroyReaders();
}

void CTrackRead::destroyReaders()
{
    // Takes no lock itself: open already holds it, and by the time the destructor runs no other
    // thread may be using the reader.
    while (!readers.empty()) {
        delete readers.back();
        readers.pop_back();
    }
    // Set back with the list, so that the index never points at a deleted reader.
    currentFile = 0;
}

bool CTrackRead::open(const CPlaylistTrack& track)
{
    // Held across the whole rebuild, so a read sees either the old list or the finished new one.
    // addFile takes it again, which needs a reentrant lock.
    const CScopedCriticalSection guard(streamLock);
    destroyReaders();
    markerFrames.clear();
    for (uint32_t i = 0; i < track.getFileCount(); ++i) {
        const CPlaylistFile* file = track.getFile(i);
        if (!addFile(file->getPath(), file->getStart(), file->getEnd(), file->getId())) {
            // One bad segment fails the whole track: readers and markers gathered so far are
            // dropped, which leaves an empty track rather than a shortened one.
            destroyReaders();
            markerFrames.clear();
            return false;
        }
    }
    return true;
}

bool CTrackRead::addFile(const std::wstring& path, uint64_t start, uint64_t end, uint32_t id)
{
    const CScopedCriticalSection guard(streamLock);
    // Room is made before the reader exists, so the later push cannot throw and leak it. Until
    // that push the reader belongs to this method, and each refusal below has to delete it.
    readers.reserve(readers.size() + 1);
    CAudioFileReadBase* reader = createAudioFileRead(path);
    if (reader == nullptr)
        return false;
    // An id of 0 means unknown and skips the test; any other must match, so a different file now
    // found under the same path is refused.
    if (id != 0 && reader->getFileId() != static_cast<int64_t>(id)) {
        delete reader;
        return false;
    }
    // The first reader sets the rate and channel count for the track. The format queries ask that
    // reader alone, so a file that differs would be described wrongly.
    if (!readers.empty() && (reader->getSampleRate() != readers.front()->getSampleRate() ||
                             reader->getChannelCount() != readers.front()->getChannelCount())) {
        delete reader;
        return false;
    }
    // Frames beyond the signed range cannot be addressed; such an end means the end of the file.
    constexpr uint64_t kMaxFrame = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // kToEndOfFile is the largest unsigned 64-bit value, so it lies above kMaxFrame and becomes
    // -1, while an end of 5000 passes through unchanged. A start that large has no such meaning
    // and is refused.
    const int64_t endFrame = end > kMaxFrame ? -1 : static_cast<int64_t>(end);
    if (start > kMaxFrame || !reader->setPlayRange(static_cast<int64_t>(start), endFrame)) {
        delete reader;
        return false;
    }
    readers.push_back(reader);
    // Has to follow the push, because the marker offset is worked out from a total that includes
    // this reader.
    appendFileMarkers(*reader);
    return true;
}

void CTrackRead::appendFileMarkers(CAudioFileReadBase& reader)
{
    // The total already counts this reader, so taking its length off gives its first frame in the
    // track. After a file of 1000 frames, one of 400 gives 1400 - 400 = 1000, and its marker at 50
    // is stored as 1050.
    const int64_t offset = getFrameCount() - reader.getFrameCount();
    for (const int64_t frame : reader.getMarkerFrames())
        markerFrames.push_back(frame + offset);
}

const char* CTrackRead::getFormatName()
{
    return readers.empty() ? "" : readers.front()->getFormatName();
}

uint32_t CTrackRead::getSampleRate()
{
    return readers.empty() ? sequenceread::kEmptySampleRate : readers.front()->getSampleRate();
}

uint32_t CTrackRead::getBitsPerSample()
{
    return readers.empty() ? sequenceread::kEmptyBitsPerSample : readers.front()->getBitsPerSample();
}

uint32_t CTrackRead::getChannelCount()
{
    // addFile lets only equal channel counts in, so this equals the first reader's count; for an
    // empty track it is 0.
    uint16_t channels = 0;
    for (CAudioFileReadBase* reader : readers)
        channels = std::max(channels, static_cast<uint16_t>(reader->getChannelCount()));
    return channels;
}

uint64_t CTrackRead::getBitRate()
{
    if (readers.empty())
        return static_cast<uint64_t>(sequenceread::kEmptySampleRate) * sequenceread::kEmptyBitsPerSample;
    return readers.front()->getBitRate();
}

bool CTrackRead::isLossless()
{
    // An empty track counts as lossless, and as neither compressed, variable in bit rate nor
    // floating point.
    return readers.empty() ? true : readers.front()->isLossless();
}

bool CTrackRead::isCompressed()
{
    return readers.empty() ? false : readers.front()->isCompressed();
}

bool CTrackRead::isVariableBitRate()
{
    return readers.empty() ? false : readers.front()->isVariableBitRate();
}

bool CTrackRead::isFloatingPoint()
{
    return readers.empty() ? false : readers.front()->isFloatingPoint();
}

int64_t CTrackRead::getFrameCount()
{
    return sequenceread::frameCount(readers);
}

int64_t CTrackRead::getPosition()
{
    // Works from the current file index and the readers' own positions without the lock, so it
    // does not wait for a read.
    return sequenceread::position(readers, currentFile);
}

int64_t CTrackRead::seek(int64_t frame)
{
    const CScopedCriticalSection guard(streamLock);
    // A seek that cannot be done returns 0, which is also the answer after a successful seek to
    // the start.
    if (!sequenceread::seek(readers, currentFile, frame))
        return 0;
    return getPosition();
}

template <class Sample, class ReadFn, class FillFn>
int64_t CTrackRead::readAcross(Sample* const* planes, int64_t count, int64_t offset, ReadFn read, FillFn fill)
{
    if (planes == nullptr || count <= 0 || offset < 0)
        return 0;
    const CScopedCriticalSection guard(streamLock);
    // Without files the channel count is 0 and there is no plane to silence, so the caller's
    // buffers stay untouched.
    if (readers.empty())
        return 0;
    // One call can span files: with 100 frames left in the current file, a read of 256 takes those
    // and asks the next file for 156, written from offset + 100.
    const int64_t total =
        sequenceread::readAcross(readers, currentFile, count, [&](CAudioFileReadBase* reader, int64_t n, int64_t done) {
            return read(reader, n, offset + done);
        });
    // Whatever no file delivered is silence, from the caller's offset plus the frames delivered.
    if (total < count)
        fill(count - total, offset + total);
    return total;
}

int64_t CTrackRead::readFloat(float* const* planes, int64_t frames, int64_t offset)
{
    return readAcross(
        planes, frames, offset,
        [planes](CAudioFileReadBase* reader, int64_t n, int64_t at) { return reader->readFloat(planes, n, at); },
        [this, planes](int64_t n, int64_t at) {
            // Only the track's own channels are cleared, so planes beyond them are left to the
            // caller.
            clearFloatSamples(planes, static_cast<uint64_t>(n), getChannelCount(), static_cast<uint64_t>(at));
        });
}

int64_t CTrackRead::readInt32(int32_t* const* planes, int64_t frames, int64_t offset)
{
    return readAcross(
        planes, frames, offset,
        [planes](CAudioFileReadBase* reader, int64_t n, int64_t at) { return reader->readInt32(planes, n, at); },
        [this, planes](int64_t n, int64_t at) {
            clearInt32Samples(planes, static_cast<uint64_t>(n), getChannelCount(), static_cast<uint64_t>(at));
        });
}

int64_t CTrackRead::readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset)
{
    return readAcross(
        planes, bits, bitOffset,
        [planes](CAudioFileReadBase* reader, int64_t n, int64_t at) { return reader->readDsd(planes, n, at); },
        [this, planes](int64_t n, int64_t at) {
            // Bits become bytes here: 128 missing bits from bit 64 are 16 bytes from byte 8.
            fillDsdSilence(planes, static_cast<uint64_t>(n / 8), getChannelCount(), static_cast<uint64_t>(at / 8), 0);
        });
}

const std::vector<int64_t>& CTrackRead::getMarkerFrames()
{
    return markerFrames;
}

MetadataTag& CTrackRead::getMetadataTag()
{
    // The inherited tag serves an empty track, so the returned reference is valid in both cases.
    return readers.empty() ? metadataTag : readers.front()->getMetadataTag();
}

bool CTrackRead::isEndOfData()
{
    // The index is read a single time, so a read moving to the next file cannot slip in between
    // the test and the access.
    const uint64_t at = currentFile.load(std::memory_order_acquire);
    return at < readers.size() ? readers[at]->isEndOfData() : false;
}

bool CTrackRead::isPreparing()
{
    for (CAudioFileReadBase* reader : readers)
        if (reader->isPreparing())
            return true;
    return false;
}

void CTrackRead::prepare()
{
    // Runs from the last file to the first, so the file that plays first is asked last.
    for (auto it = readers.rbegin(); it != readers.rend(); ++it)
        (*it)->prepare();
}

float CTrackRead::getPrepareProgress()
{
    float sum = 0.0f;
    int preparing = 0;
    for (CAudioFileReadBase* reader : readers)
        if (reader->isPreparing()) {
            sum += reader->getPrepareProgress();
            ++preparing;
        }
    // Files that are not preparing are left out of both sum and count, so they do not pull the
    // mean down; the test for 0 also avoids a division by zero.
    return preparing == 0 ? 0.0f : sum / static_cast<float>(preparing);
}

bool CTrackRead::isOnOpticalDisc()
{
    for (CAudioFileReadBase* reader : readers)
        if (reader->isOnOpticalDisc())
            return true;
    return false;
}

bool CTrackRead::reopen()
{
    const CScopedCriticalSection guard(streamLock);
    bool all = true;
    // Each reader is reopened even after a failure, as the call comes before the && that gathers
    // the result.
    for (CAudioFileReadBase* reader : readers)
        all = reader->reopen() && all;
    return all;
}

int64_t CTrackRead::getReserved()
{
    return readers.empty() ? 0 : readers.front()->getReserved();
}

/*
 * Parses the fixed 92-byte DSF header and serves the block groups behind it as bytes per channel,
 * most significant bit first. open validates the header, works out which bytes of data exist and
 * reads the tag; from then on a position is a group offset plus a number of bytes to skip. Seeks
 * and new play ranges only store that pair through positionAt, and readFramesRaw does the block
 * reading when its buffers run dry. getStreamPosition derives the current frame from the same
 * counters, so they must change together. The stream lock covers open, close and setPlayRange.
 */
#include "engine/foundation/readers/CDsfFileRead.h"

#include "engine/foundation/readers/DsdFloatRead.h"
#include "engine/foundation/tags/CID3v2Read.h"
#include "engine/foundation/util/DsdHelpers.h"
#include "engine/foundation/util/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
constexpr uint64_t kBitsPerBlock = CDsfFileRead::kBlockSize * 8; // 32768 samples per block
constexpr uint64_t kHeaderSize = 92;
} // namespace

CDsfFileRead::CDsfFileRead()
{
    bufferPointers[0] = blockBuffers[0];
    bufferPointers[1] = blockBuffers[1];
    std::memset(blockBuffers, 0, sizeof(blockBuffers));
}

CDsfFileRead::~CDsfFileRead()
{
    close();
}

uint64_t CDsfFileRead::channels() const
{
    return channelCount == 0 ? 1 : channelCount;
}

// Also clears endOfData, so a seek or a new play range lets reading go on after a short block
// read.
void CDsfFileRead::clearBuffers()
{
    std::memset(blockBuffers, 0, sizeof(blockBuffers));
    bufferedCount = 0;
    bufferPosition = 0;
    bufferedStride = 0;
    endOfData = false;
}

void CDsfFileRead::close()
{
    // open calls this while it already holds streamLock, so the lock has to allow a second entry
    // by the same thread.
    const CScopedCriticalSection guard(streamLock);
    if (isOpen())
        CBinaryFile64::close();
    CDsfFormat::reset();
    metadataTag.clear();
    clearBuffers();
    startByte = pendingSkip = dataStart = groupOffset = 0;
    rangeStartOffset = rangeEndOffset = lastBlockBytes = wholeFrameCount = 0;
    artworkSize = 0;
    fileSize = 0;
    publishStream();
}

bool CDsfFileRead::readFormatChunk()
{
    CBinaryFile64::seek(0, 0);
    // The first chunk takes 28 bytes. The fields after the id are read in file order, since each
    // readUInt moves the file on.
    seekRelative(28);
    if (read(fmtChunkId, 4) != 4 || !isFourCC(fmtChunkId, "fmt "))
        return false;
    fmtChunkSize = readUInt(8);
    formatVersion = readUInt(4);
    formatId = readUInt(4);
    channelType = readUInt(4);
    channelCount = readUInt(4);
    samplingFrequency = readUInt(4);
    bitsPerSample = readUInt(4);
    sampleCount = readUInt(8);
    blockSizePerChannel = readUInt(4);
    reserved = readUInt(4);
    // A bit field of 1 marks the bit order that copyDsdBitReversed turns round, so other values
    // are refused. The channel and block size limits match the dimensions of blockBuffers.
    return getBitsPerSample() == 1 && (channelCount == 1 || channelCount == 2) && formatId == 0 &&
           blockSizePerChannel == kBlockSize;
}

AudioFileOpenResult CDsfFileRead::open(const std::wstring& path)
{
    const CScopedCriticalSection guard(streamLock);
    close();
    if (CBinaryFile64::open(path) == -1)
        return kOpenCannotOpen;

    const bool idOk = read(dsdChunkId, 4) == 4 && isFourCC(dsdChunkId, "DSD ");
    dsdChunkSize = readUInt(8);
    totalFileSize = readUInt(8);
    metadataOffset = readUInt(8);
    if (!idOk || !readFormatChunk()) {
        close();
        return kOpenNotThisFormat;
    }
    CBinaryFile64::seek(0, 0);
    seekRelative(80);
    if (read(dataChunkId, 4) != 4 || !isFourCC(dataChunkId, "data")) {
        close();
        return kOpenNotThisFormat;
    }
    dataChunkSize = readUInt(8);
    dataStart = static_cast<uint64_t>(tell());

    // A rate of 0 would divide by zero wherever time is derived; a data chunk smaller than its own header
    // has its end before its start.
    const int64_t size = getSize();
    if (samplingFrequency == 0 || dataChunkSize < 12 || dataStart != kHeaderSize || size < 0) {
        close();
        return kOpenBadFormat;
    }
    fileSize = static_cast<uint64_t>(size);

    // The data range, bounded by the file: whole groups, and the group at the range end when the sample
    // count ends inside a block.
    const uint64_t ch = channels();
    const uint64_t groupBytes = ch * kBlockSize;
    const uint64_t available = fileSize > dataStart ? fileSize - dataStart : 0;
    const uint64_t payload = std::min(dataChunkSize - 12, available);
    const uint64_t fullGroups = payload / groupBytes;
    // Example for stereo: a rest of 5000 bytes holds a full block of 4096 for the first channel
    // and 904 bytes of the second, so 904 bytes per channel are usable; a rest of 4096 or less
    // gives 0.
    const uint64_t rest = payload % groupBytes;
    // Bytes every channel has in an incomplete last group (a file cut short).
    const uint64_t restPerChannel =
        rest > (ch - 1) * kBlockSize ? std::min(kBlockSize, rest - (ch - 1) * kBlockSize) : 0;
    rangeStartOffset = dataStart;
    if (sampleCount % kBitsPerBlock != 0) {
        // Example: 40000 samples in stereo are 5000 bytes per channel, so wanted is 904. With two
        // full groups of payload the second becomes the partial group: the range ends at dataStart
        // + 8192 and the frame count is 32768 + 904 * 8 = 40000.
        const uint64_t wanted = (sampleCount / 8) % kBlockSize;
        if (rest == 0 && fullGroups > 0) {
            rangeEndOffset = dataStart + (fullGroups - 1) * groupBytes;
            lastBlockBytes = wanted;
        } else {
            rangeEndOffset = dataStart + fullGroups * groupBytes;
            lastBlockBytes = std::min(wanted, restPerChannel);
        }
    } else {
        rangeEndOffset = dataStart + fullGroups * groupBytes;
        lastBlockBytes = 0;
    }
    startByte = pendingSkip = 0;
    // Needs startByte at 0 and the full range set, since getFrameCount uses both; setPlayRange
    // later clamps to this value.
    wholeFrameCount = static_cast<uint64_t>(getFrameCount());

    readTags();
    if (!metadataTag.isDateValid())
        setDefaultDateTime();

    positionAt(rangeStartOffset, 0);
    publishStream();
    return kOpenOk;
}

bool CDsfFileRead::hasTag() const
{
    // An offset at or past the end of the file cannot hold a tag.
    return metadataOffset != 0 && metadataOffset < fileSize;
}

void CDsfFileRead::readTags()
{
    metadataTag.clear();
    artworkSize = 0;
    if (!hasTag())
        return;
    std::unique_ptr<CID3v2Read> tag(createId3v2Read(getPath(), static_cast<int64_t>(metadataOffset)));
    if (!tag)
        return;
    metadataTag.setFromTagReader(*tag);
    metadataTag.setFieldFromTagReader(tag.get());
    const int64_t pictureSize = tag->getAttachedPicture(nullptr, 0);
    if (pictureSize > 0) {
        metadataTag.setField(kMetaArtworkPath, getPath(), true);
        artworkSize = pictureSize;
    }
}

int64_t CDsfFileRead::readArtwork(void* buffer, int64_t size)
{
    if (!hasTag())
        return CDsdFileReadBase::readArtwork(buffer, size); // no tag: a cleared buffer
    std::unique_ptr<CID3v2Read> tag(createId3v2Read(getPath(), static_cast<int64_t>(metadataOffset)));
    if (!tag)
        return CDsdFileReadBase::readArtwork(buffer, size);
    return tag->getAttachedPicture(buffer, size);
}

const char* CDsfFileRead::getFormatName()
{
    return "DSF";
}

uint32_t CDsfFileRead::getSampleRate()
{
    return static_cast<uint32_t>(samplingFrequency);
}

uint32_t CDsfFileRead::getBitsPerSample()
{
    return static_cast<uint32_t>(bitsPerSample);
}

uint32_t CDsfFileRead::getChannelCount()
{
    return static_cast<uint16_t>(channelCount);
}

int64_t CDsfFileRead::getFrameCount()
{
    // The difference is signed because startByte can exceed lastBlockBytes. Example: from byte
    // 3000 of one group to byte 100 of the next gives 32768 + (100 - 3000) * 8 = 9568 frames.
    return static_cast<int64_t>(((rangeEndOffset - rangeStartOffset) * 8) / channels()) +
           (static_cast<int64_t>(lastBlockBytes) - static_cast<int64_t>(startByte)) * 8;
}

int64_t CDsfFileRead::getPlayRangeStart()
{
    return static_cast<int64_t>(((rangeStartOffset - dataStart) * 8) / channels() + startByte * 8);
}

// Example with a range start of 0: after one refill and 100 delivered bytes this is 4096 + 0 -
// 4096 + 100 = 100 bytes, or 800 frames. Before the refill pendingSkip stands in for
// bufferPosition, so the result does not jump when the group is loaded.
int64_t CDsfFileRead::getStreamPosition()
{
    // The file moves a whole group per refill, also for the partial group at the range end, so the
    // buffered group counts as one 4096-byte block per channel.
    const int64_t bytes = static_cast<int64_t>((groupOffset - rangeStartOffset) / channels()) +
                          static_cast<int64_t>(pendingSkip) - static_cast<int64_t>(bufferedStride) +
                          static_cast<int64_t>(bufferPosition) - static_cast<int64_t>(startByte);
    return bytes * 8;
}

void CDsfFileRead::positionAt(uint64_t offset, uint64_t skip)
{
    groupOffset = offset;
    pendingSkip = skip;
    clearBuffers();
}

void CDsfFileRead::seekStream(int64_t frame)
{
    // The frame counts from the play-range start, which may lie inside a block, so startByte is
    // added first. Example: startByte 1000 and frame 40000 give bit 48000, thus group 1 and a skip
    // of 1904 bytes; the lowest three bits are dropped.
    const uint64_t bit = static_cast<uint64_t>(frame) + startByte * 8;
    positionAt(rangeStartOffset + channels() * kBlockSize * (bit / kBitsPerBlock), (bit / 8) % kBlockSize);
}

bool CDsfFileRead::setPlayRange(int64_t startFrame, int64_t endFrame)
{
    const CScopedCriticalSection guard(streamLock);
    // The whole data as found at open (bounded by the file) is the largest range.
    const uint64_t total = wholeFrameCount;
    const uint64_t s = startFrame < 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(startFrame), total);
    // A negative end, or one not beyond the start, means the end of the data.
    uint64_t e = total;
    if (endFrame >= 0 && std::min<uint64_t>(static_cast<uint64_t>(endFrame), total) > s)
        e = std::min<uint64_t>(static_cast<uint64_t>(endFrame), total);
    const uint64_t groupBytes = channels() * kBlockSize;
    rangeStartOffset = dataStart + groupBytes * (s / kBitsPerBlock);
    startByte = (s / 8) % kBlockSize;
    rangeEndOffset = dataStart + groupBytes * (e / kBitsPerBlock);
    lastBlockBytes = (e / 8) % kBlockSize;
    positionAt(rangeStartOffset, startByte);
    publishStream();
    return true;
}

int64_t CDsfFileRead::getArtworkSize()
{
    return artworkSize;
}

bool CDsfFileRead::isStreamEndOfData()
{
    return endOfData;
}

int64_t CDsfFileRead::readFramesRaw(uint8_t* const* planes, int64_t bits, int64_t bitOffset)
{
    if (bits <= 0 || bitOffset < 0)
        return 0;
    const StreamRead access(*this);
    const unsigned ch = static_cast<unsigned>(channels());
    const uint64_t wanted = static_cast<uint64_t>(bits) / 8;
    const uint64_t byteOffset = static_cast<uint64_t>(bitOffset) / 8;
    uint64_t done = 0;
    for (;;) {
        if (bufferedCount > bufferPosition) {
            const uint64_t n = std::min(bufferedCount - bufferPosition, wanted - done);
            copyDsdBitReversed(bufferPointers, planes, n, ch, bufferPosition, byteOffset + done);
            done += n;
            bufferPosition += n;
        }
        if (done >= wanted)
            return static_cast<int64_t>(done * 8);
        // The > case follows the partial group, after which groupOffset stands one group past the
        // range end. It also keeps the subtraction below from wrapping.
        if ((groupOffset == rangeEndOffset && lastBlockBytes == 0) || groupOffset > rangeEndOffset || !isOpen())
            break;
        // Refill one block group, channel by channel, each block at its own offset.
        const uint64_t blockSize = rangeEndOffset - groupOffset >= ch * kBlockSize ? kBlockSize : lastBlockBytes;
        for (unsigned c = 0; c < ch; ++c) {
            const int got = readAt(static_cast<int64_t>(groupOffset + c * kBlockSize), blockBuffers[c],
                                   static_cast<int>(blockSize));
            if (got < 0 || static_cast<uint64_t>(got) < blockSize)
                endOfData = true;
        }
        groupOffset += ch * kBlockSize;
        // A skip beyond the bytes of a partial group leaves nothing to deliver, and the next pass
        // ends the loop.
        bufferPosition = pendingSkip;
        pendingSkip = 0;
        // One short channel discards the whole group, so the channels cannot get out of step.
        if (endOfData) {
            bufferedCount = 0;
            bufferedStride = 0;
            break;
        }
        bufferedCount = blockSize;
        bufferedStride = kBlockSize;
    }
    // Fills the caller's remaining bytes with silence; the return value counts just the bits that
    // came from the file.
    fillDsdSilence(planes, wanted - done, ch, byteOffset + done, 0);
    return static_cast<int64_t>(done * 8);
}

int64_t CDsfFileRead::readFramesFloat(float* const* planes, int64_t bits, int64_t bitOffset)
{
    return readDsdFramesAsFloat(*this, static_cast<unsigned>(channels()), planes, bits, bitOffset);
}

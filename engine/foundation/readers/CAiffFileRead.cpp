#include "readers/CAiffFileRead.h"

#include "tags/CID3v2Read.h"
#include "util/SampleHelpers.h"
#include "util/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <memory>

CAiffFileRead::CAiffFileRead()
{
    std::memset(readBuffer, 0, sizeof readBuffer);
}

CAiffFileRead::~CAiffFileRead()
{
    CBinaryFile64::close();
    CAiffFormat::reset();
    metadataTag.clear();
    resetState();
}

uint64_t CAiffFileRead::readUInt(int n)
{
    return readUIntBE(n);
}

void CAiffFileRead::resetState()
{
    emptyBuffer();
    dataStart = 0;
    dataEnd = 0;
    playStart = 0;
    playEnd = 0;
    firstChunkOffset = 0;
    artworkSize = 0;
    endOfData = false;
}

void CAiffFileRead::emptyBuffer()
{
    bufferFill = 0;
    bufferPosition = 0;
}

int CAiffFileRead::open(const std::wstring& path)
{
    close();
    if (CBinaryFile64::open(path) == -1)
        return kOpenCannotOpen;
    if (!readFormHeader()) {
        close();
        return kOpenNotThisFormat;
    }
    firstChunkOffset = tell();
    if (!readFormatChunk()) {
        close();
        return kOpenBadFormat;
    }

    seek(firstChunkOffset, 0);
    if (findChunk("SSND", -1) <= 15) {
        close();
        return kOpenNotThisFormat;
    }
    read(ssndId, 4);
    ssndSize = readUInt(4);
    ssndOffset = readUInt(4);
    ssndBlockSize = readUInt(4);
    dataStart = tell() + static_cast<int64_t>(ssndOffset);
    // The frame count of "COMM" is kept only as far as the file holds whole frames.
    const int64_t frameBytes = getFrameBytes();
    const int64_t fileSize = getSize();
    const int64_t available = fileSize > dataStart ? (fileSize - dataStart) / frameBytes : 0;
    dataEnd = dataStart + std::min(static_cast<int64_t>(sampleFrames), available) * frameBytes;
    playStart = dataStart;
    playEnd = dataEnd;

    readTagChunk();
    if (!metadataTag.isDateValid())
        setDefaultDateTime();

    seek(dataStart, 0);
    endOfData = false;
    emptyBuffer();
    return kOpenOk;
}

void CAiffFileRead::close()
{
    CBinaryFile64::close();
    CAiffFormat::reset();
    metadataTag.clear();
    resetState();
}

const char* CAiffFileRead::getFormatName()
{
    return "AIFF";
}

bool CAiffFileRead::readFormHeader()
{
    // Ids are cleared first: a short read must not leave the defaults in place.
    std::memset(formId, 0, 4);
    std::memset(formType, 0, 4);
    read(formId, 4);
    formSize = readUInt(4);
    read(formType, 4);
    return isFourCC(formId, "FORM") && isFourCC(formType, "AIFF");
}

bool CAiffFileRead::readFormatChunk()
{
    seek(firstChunkOffset, 0);
    if (findChunk("COMM", -1) < 26)
        return false;
    read(commId, 4);
    commSize = readUInt(4);
    channels = static_cast<uint16_t>(readUInt(2));
    sampleFrames = readUInt(4);
    sampleSize = static_cast<uint16_t>(readUInt(2));
    read(sampleRate, 10);
    if (sampleSize != 16 && sampleSize != 24)
        return false;
    if (channels != 1 && channels != 2)
        return false;
    // A rate that is not a whole number of Hz from 2 up (0 here) would divide by zero later.
    return CAiffFormat::getSampleRate() != 0;
}

bool CAiffFileRead::readTagChunk()
{
    metadataTag.clear();
    seek(firstChunkOffset, 0);
    if (findChunk("ID3 ", -1) == 0)
        return false;
    const int64_t tagOffset = tell() + 8;
    std::unique_ptr<CID3v2Read> reader(createId3v2Read(getPath(), tagOffset));
    if (!reader)
        return false;
    metadataTag.setFromTagReader(*reader);
    metadataTag.setFieldFromTagReader(reader.get());
    const int64_t pictureSize = reader->getAttachedPicture(nullptr, 0);
    if (pictureSize > 0) {
        metadataTag.setField(kMetaArtworkPath, getPath(), false);
        artworkSize = pictureSize;
    }
    return true;
}

int64_t CAiffFileRead::getArtworkSize()
{
    return artworkSize;
}

int64_t CAiffFileRead::readArtwork(void* buffer, int64_t size)
{
    int64_t result = 0;
    if (isOpen()) {
        const int64_t keep = tell();
        seek(firstChunkOffset, 0);
        if (findChunk("ID3 ", -1) != 0) {
            const int64_t tagOffset = tell() + 8;
            std::unique_ptr<CID3v2Read> reader(createId3v2Read(getPath(), tagOffset));
            if (reader)
                result = reader->getAttachedPicture(buffer, size);
        }
        seek(keep, 0);
    }
    if (result == 0 && buffer != nullptr && size > 0)
        std::memset(buffer, 0, static_cast<size_t>(size));
    return result;
}

uint32_t CAiffFileRead::getSampleRate()
{
    return CAiffFormat::getSampleRate();
}

uint32_t CAiffFileRead::getBitsPerSample()
{
    return sampleSize;
}

uint32_t CAiffFileRead::getChannelCount()
{
    return channels;
}

int64_t CAiffFileRead::getDataFrames() const
{
    const int64_t frameBytes = getFrameBytes();
    return frameBytes == 0 ? 0 : (dataEnd - dataStart) / frameBytes;
}

int64_t CAiffFileRead::getFrameCount()
{
    const int64_t frameBytes = getFrameBytes();
    return frameBytes == 0 ? 0 : (playEnd - playStart) / frameBytes;
}

int64_t CAiffFileRead::getPosition()
{
    const int64_t frameBytes = getFrameBytes();
    if (!isOpen() || frameBytes == 0)
        return 0;
    return (tell() - bufferFill + bufferPosition - playStart) / frameBytes;
}

int64_t CAiffFileRead::getPlayRangeStart()
{
    const int64_t frameBytes = getFrameBytes();
    return frameBytes == 0 ? 0 : (playStart - dataStart) / frameBytes;
}

int64_t CAiffFileRead::seek(int64_t frame)
{
    frame = std::clamp<int64_t>(frame, 0, getFrameCount());
    seek(playStart + frame * getFrameBytes(), 0);
    emptyBuffer();
    endOfData = false;
    return getPosition();
}

bool CAiffFileRead::setPlayRange(int64_t startFrame, int64_t endFrame)
{
    const int64_t m = getDataFrames();
    const int64_t frameBytes = getFrameBytes();
    startFrame = std::clamp<int64_t>(startFrame, 0, m);
    // Compared unsigned, so -1 (and any end past the data) means the end of the data.
    if (static_cast<uint64_t>(endFrame) >= static_cast<uint64_t>(m))
        endFrame = m;
    playStart = dataStart + startFrame * frameBytes;
    playEnd = endFrame > startFrame ? dataStart + endFrame * frameBytes : dataEnd;
    seek(playStart, 0);
    endOfData = false;
    emptyBuffer();
    return true;
}

void CAiffFileRead::unpackFrames(const uint8_t* buffer, int32_t* const* planes, int64_t n, int64_t planeOffset)
{
    unpackBigEndianToInt32(buffer, planes, static_cast<uint64_t>(n), channels, sampleSize,
                           static_cast<uint64_t>(planeOffset));
}

int64_t CAiffFileRead::readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset)
{
    if (frames <= 0)
        return 0;
    const int64_t frameBytes = getFrameBytes();
    if (!isOpen() || frameBytes == 0) {
        clearInt32Samples(planes, static_cast<uint64_t>(frames), channels, static_cast<uint64_t>(offset));
        return 0;
    }
    int64_t delivered = 0;
    for (;;) {
        const int64_t buffered = (bufferFill - bufferPosition) / frameBytes;
        if (buffered > 0) {
            const int64_t n = std::min(buffered, frames - delivered);
            unpackFrames(readBuffer + bufferPosition, planes, n, offset + delivered);
            bufferPosition += n * frameBytes;
            delivered += n;
        }
        if (delivered == frames)
            return delivered;
        const int64_t position = tell();
        if (position >= playEnd)
            break;
        // The buffer holds less than one frame here: refill it.
        const int64_t want = std::min<int64_t>(playEnd - position, kReadBufferSize);
        const int got = read(readBuffer, static_cast<int>(want));
        bufferFill = got;
        bufferPosition = 0;
        if (got < want) {
            endOfData = true;
            break;
        }
    }
    clearInt32Samples(planes, static_cast<uint64_t>(frames - delivered), channels,
                      static_cast<uint64_t>(offset + delivered));
    return delivered;
}

int64_t CAiffFileRead::readFramesFloat(float* const* planes, int64_t frames, int64_t offset)
{
    // The integer read fills the same planes, which are then converted in place.
    int32_t* intPlanes[2] = {nullptr, nullptr};
    const unsigned channelCount = std::min<unsigned>(channels, 2);
    for (unsigned ch = 0; ch < channelCount; ++ch)
        intPlanes[ch] = reinterpret_cast<int32_t*>(planes[ch]);
    const int64_t delivered = readFramesRaw(intPlanes, frames, offset);
    if (delivered > 0)
        int32ToFloat(intPlanes, planes, static_cast<uint64_t>(delivered), channelCount, static_cast<uint64_t>(offset),
                     static_cast<uint64_t>(offset));
    return delivered;
}

bool CAiffFileRead::isEndOfData()
{
    return endOfData;
}

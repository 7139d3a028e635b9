/*
 * Turns a run of PCM frames in a file into per-channel 32-bit planes through a small byte buffer.
 * Places are kept as file offsets: the data bounds, the play range inside them, and readOffset,
 * where the next refill begins. Frame numbers are worked out from these offsets and bytesPerFrame.
 * A derived reader sets the bounds at open and calls positionAt; reading then alternates between
 * unpacking buffered frames and refilling, until the request is met, the range ends or the file
 * runs short.
 */
#include "engine/foundation/readers/CBufferedPcmFileReadBase.h"

#include "engine/foundation/util/SampleHelpers.h"

#include <algorithm>
#include <cstring>

CBufferedPcmFileReadBase::CBufferedPcmFileReadBase()
{
    std::memset(readBuffer, 0, sizeof readBuffer);
}

CBufferedPcmFileReadBase::~CBufferedPcmFileReadBase() = default;

void CBufferedPcmFileReadBase::playRangeChanged() {}

void CBufferedPcmFileReadBase::emptyBuffer()
{
    bufferFill = 0;
    bufferPosition = 0;
}

void CBufferedPcmFileReadBase::resetData()
{
    emptyBuffer();
    readOffset = 0;
    firstChunkOffset = 0;
    dataStart = 0;
    dataEnd = 0;
    playStart = 0;
    playEnd = 0;
    endOfData = false;
}

void CBufferedPcmFileReadBase::positionAt(int64_t offset)
{
    readOffset = offset;
    endOfData = false;
    emptyBuffer();
}

int64_t CBufferedPcmFileReadBase::getDataFrames() const
{
    const int64_t frameBytes = bytesPerFrame();
    return frameBytes == 0 ? 0 : (dataEnd - dataStart) / frameBytes;
}

int64_t CBufferedPcmFileReadBase::getFrameCount()
{
    const int64_t frameBytes = bytesPerFrame();
    return frameBytes == 0 ? 0 : (playEnd - playStart) / frameBytes;
}

int64_t CBufferedPcmFileReadBase::getStreamPosition()
{
    const int64_t frameBytes = bytesPerFrame();
    if (!isOpen() || frameBytes == 0)
        return 0;
    // readOffset is already past the buffered bytes, so the unread part is taken off again. With
    // playStart 44, 4-byte frames, readOffset 6188, a fill of 6144 and a buffer position of 400:
    // (6188 - 6144 + 400 - 44) / 4 = frame 100.
    return (readOffset - bufferFill + bufferPosition - playStart) / frameBytes;
}

int64_t CBufferedPcmFileReadBase::getPlayRangeStart()
{
    const int64_t frameBytes = bytesPerFrame();
    return frameBytes == 0 ? 0 : (playStart - dataStart) / frameBytes;
}

void CBufferedPcmFileReadBase::seekStream(int64_t frame)
{
    positionAt(playStart + frame * bytesPerFrame());
}

bool CBufferedPcmFileReadBase::setPlayRange(int64_t startFrame, int64_t endFrame)
{
    const CScopedCriticalSection guard(streamLock);
    const int64_t m = getDataFrames();
    const int64_t frameBytes = bytesPerFrame();
    startFrame = std::clamp<int64_t>(startFrame, 0, m);
    // Compared unsigned, so -1 (and any end past the data) means the end of the data.
    if (static_cast<uint64_t>(endFrame) >= static_cast<uint64_t>(m))
        endFrame = m;
    playStart = dataStart + startFrame * frameBytes;
    // An empty or reversed range runs to the end of the data: with 1000 frames, start 600 and end
    // 500 give frames 600 to 999.
    playEnd = endFrame > startFrame ? dataStart + endFrame * frameBytes : dataEnd;
    playRangeChanged();
    positionAt(playStart);
    publishStream();
    return true;
}

int64_t CBufferedPcmFileReadBase::readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset)
{
    if (frames <= 0)
        return 0;
    const StreamRead access(*this);
    const unsigned channelCount = getChannelCount();
    const int64_t frameBytes = bytesPerFrame();
    if (!isOpen() || frameBytes == 0) {
        clearInt32Samples(planes, static_cast<uint64_t>(frames), channelCount, static_cast<uint64_t>(offset));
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
        if (readOffset >= playEnd)
            break;
        // The buffer holds less than one frame here: refill it.
        const int64_t want = std::min<int64_t>(playEnd - readOffset, kReadBufferSize);
        // A range set by setPlayRange and the buffer size are both whole numbers of frames, so
        // full refills leave no part of a frame behind: 6144 bytes hold 1536 frames of 4 bytes or
        // 1024 of 6.
        const int got = readAt(readOffset, readBuffer, static_cast<int>(want));
        bufferFill = got;
        bufferPosition = 0;
        readOffset += got;
        if (got < want) {
            endOfData = true;
            break;
        }
    }
    // The part not delivered becomes silence, so every requested sample is defined: with 100 of
    // 256 frames read, 156 zeros follow from index offset + 100.
    clearInt32Samples(planes, static_cast<uint64_t>(frames - delivered), channelCount,
                      static_cast<uint64_t>(offset + delivered));
    return delivered;
}

int64_t CBufferedPcmFileReadBase::readFramesFloat(float* const* planes, int64_t frames, int64_t offset)
{
    // The integer read fills the same planes; integer samples are then converted in place, float samples
    // already hold their bit patterns.
    int32_t* intPlanes[2] = {nullptr, nullptr};
    const unsigned channelCount = std::min<unsigned>(getChannelCount(), 2);
    for (unsigned ch = 0; ch < channelCount; ++ch)
        intPlanes[ch] = reinterpret_cast<int32_t*>(planes[ch]);
    const int64_t delivered = readFramesRaw(intPlanes, frames, offset);
    // Only delivered frames are converted; the zeros after them are already 0.0 as floats.
    if (!isFloatingPoint() && delivered > 0)
        int32ToFloat(intPlanes, planes, static_cast<uint64_t>(delivered), channelCount, static_cast<uint64_t>(offset),
                     static_cast<uint64_t>(offset));
    return delivered;
}

bool CBufferedPcmFileReadBase::isStreamEndOfData()
{
    return endOfData;
}

#include "engine/foundation/readers/CInterleavedDsdFileReadBase.h"

#include "engine/foundation/readers/DsdFloatRead.h"
#include "engine/foundation/util/DsdHelpers.h"

#include <algorithm>
#include <cstring>

CInterleavedDsdFileReadBase::CInterleavedDsdFileReadBase()
{
    std::memset(buffer, 0, sizeof(buffer));
}

CInterleavedDsdFileReadBase::~CInterleavedDsdFileReadBase() = default;

void CInterleavedDsdFileReadBase::resetData()
{
    std::memset(buffer, 0, sizeof(buffer));
    bufferedCount = bufferPosition = readOffset = 0;
    dataStart = dataEnd = rangeStartOffset = rangeEndOffset = 0;
    dataChannels = 1;
    endOfData = false;
}

void CInterleavedDsdFileReadBase::setDataRange(uint64_t start, uint64_t end, unsigned channelCount)
{
    dataChannels = channelCount == 0 ? 1 : channelCount;
    dataStart = start;
    dataEnd = end;
    rangeStartOffset = dataStart;
    rangeEndOffset = dataStart + (dataEnd - dataStart) / dataChannels * dataChannels;
}

int64_t CInterleavedDsdFileReadBase::getFrameCount()
{
    return static_cast<int64_t>(((rangeEndOffset - rangeStartOffset) * 8) / channels());
}

int64_t CInterleavedDsdFileReadBase::getPlayRangeStart()
{
    return static_cast<int64_t>(((rangeStartOffset - dataStart) * 8) / channels());
}

int64_t CInterleavedDsdFileReadBase::getStreamPosition()
{
    return static_cast<int64_t>((((readOffset - rangeStartOffset) - (bufferedCount - bufferPosition)) / channels()) *
                                8);
}

void CInterleavedDsdFileReadBase::positionAt(uint64_t offset)
{
    readOffset = offset;
    std::memset(buffer, 0, sizeof(buffer));
    bufferedCount = bufferPosition = 0;
    endOfData = false;
}

void CInterleavedDsdFileReadBase::seekStream(int64_t frame)
{
    positionAt(rangeStartOffset + channels() * (static_cast<uint64_t>(frame) / 8));
}

bool CInterleavedDsdFileReadBase::setPlayRange(int64_t startFrame, int64_t endFrame)
{
    const CScopedCriticalSection guard(streamLock);
    const uint64_t total = ((dataEnd - dataStart) * 8) / channels();
    const uint64_t s = startFrame < 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(startFrame), total);
    uint64_t e = total;
    if (endFrame >= 0 && std::min<uint64_t>(static_cast<uint64_t>(endFrame), total) > s)
        e = std::min<uint64_t>(static_cast<uint64_t>(endFrame), total);
    rangeStartOffset = dataStart + channels() * (s / 8);
    rangeEndOffset = dataStart + channels() * (e / 8);
    positionAt(rangeStartOffset);
    publishStream();
    return true;
}

bool CInterleavedDsdFileReadBase::isStreamEndOfData()
{
    return endOfData;
}

int64_t CInterleavedDsdFileReadBase::readFramesRaw(uint8_t* const* planes, int64_t bits, int64_t bitOffset)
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
            const uint64_t n = std::min((bufferedCount - bufferPosition) / ch, wanted - done);
            deinterleaveDsd(buffer + bufferPosition, planes, n, ch, byteOffset + done);
            done += n;
            bufferPosition += ch * n;
        }
        if (done >= wanted)
            return static_cast<int64_t>(done * 8);
        if (readOffset >= rangeEndOffset || !isOpen())
            break;
        const uint64_t ask = std::min<uint64_t>(rangeEndOffset - readOffset, kBufferSize);
        const int got = readAt(static_cast<int64_t>(readOffset), buffer, static_cast<int>(ask));
        bufferedCount = got > 0 ? static_cast<uint64_t>(got) : 0;
        bufferPosition = 0;
        readOffset += bufferedCount;
        if (bufferedCount < ask) {
            endOfData = true;
            // Deliver the whole frames that did arrive before the silence.
            const uint64_t n = std::min(bufferedCount / ch, wanted - done);
            deinterleaveDsd(buffer, planes, n, ch, byteOffset + done);
            done += n;
            bufferPosition = ch * n;
            break;
        }
    }
    fillDsdSilence(planes, wanted - done, ch, byteOffset + done, 0);
    return static_cast<int64_t>(done * 8);
}

int64_t CInterleavedDsdFileReadBase::readFramesFloat(float* const* planes, int64_t bits, int64_t bitOffset)
{
    return readDsdFramesAsFloat(*this, static_cast<unsigned>(channels()), planes, bits, bitOffset);
}

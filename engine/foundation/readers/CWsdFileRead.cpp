#include "readers/CWsdFileRead.h"

#include "util/DsdHelpers.h"
#include "util/TextHelpers.h"

#include <algorithm>
#include <cstring>

namespace
{
// Offsets and lengths of the text blocks inside the text area.
constexpr int kTitle = 0, kArtist = 384, kAlbum = 512, kGenre = 640, kDateTime = 672, kLocation = 704, kComment = 736;

// Copies a span of the date-and-time block like strncpy: stops at a zero byte and zeroes the rest.
void copySpan(char* dst, const char* src, int n)
{
    int i = 0;
    for (; i < n && src[i] != 0; ++i)
        dst[i] = src[i];
    for (; i < n; ++i)
        dst[i] = 0;
}
} // namespace

CWsdFileRead::CWsdFileRead()
{
    std::memset(buffer, 0, sizeof(buffer));
}

CWsdFileRead::~CWsdFileRead()
{
    close();
}

uint64_t CWsdFileRead::readUInt(int n)
{
    return readUIntBE(n);
}

uint64_t CWsdFileRead::channels() const
{
    return channelCount == 0 ? 1 : channelCount;
}

void CWsdFileRead::close()
{
    if (isOpen())
        CBinaryFile64::close();
    CWsdFormat::reset();
    metadataTag.clear();
    std::memset(buffer, 0, sizeof(buffer));
    bufferedCount = bufferPosition = readOffset = 0;
    dataStart = dataEnd = rangeStartOffset = rangeEndOffset = 0;
    endOfData = false;
}

int CWsdFileRead::open(const std::wstring& path)
{
    close();
    if (CBinaryFile64::open(path) == -1)
        return kOpenCannotOpen;

    const bool idOk = read(fileId, 4) == 4 && isFourCC(fileId, "1bit");
    read(reserved4, 4);
    version = static_cast<uint8_t>(readUInt(1));
    reserved9 = static_cast<uint8_t>(readUInt(1));
    reserved10 = static_cast<uint16_t>(readUInt(2));
    // The file size is one 64-bit big-endian number: high word at 12, low word at 16.
    fileSizeHigh = readUInt(4);
    fileSizeLow = readUInt(4);
    textOffset = readUInt(4);
    dataOffset = readUInt(4);
    reserved28 = readUInt(2);
    if (!idOk) {
        close();
        return kOpenNotThisFormat;
    }

    CBinaryFile64::seek(0, 0);
    seekRelative(32);
    read(playbackTime, 4);
    samplingFrequency = readUInt(4);
    value40 = readUInt(4);
    channelCount = static_cast<uint8_t>(readUInt(1));
    read(reserved45, 3);
    read(channelAssignment, 4);
    read(reserved52, 12);
    value64 = readUInt(4);
    value68 = readUInt(4);
    read(reserved72, 56);
    // A rate of 0 would divide by zero wherever time is derived.
    if ((channelCount != 1 && channelCount != 2) || samplingFrequency == 0) {
        close();
        return kOpenBadFormat;
    }

    CBinaryFile64::seek(static_cast<int64_t>(textOffset), 0);
    read(text, kTextAreaSize);

    // The sound data runs from the data offset to the stated file size, never past the real end of the file.
    const int64_t fileSize = getSize();
    dataStart = dataOffset;
    dataEnd = std::min<uint64_t>(getFileSize(), fileSize < 0 ? 0 : static_cast<uint64_t>(fileSize));
    if (dataEnd < dataStart) {
        close();
        return kOpenBadFormat;
    }
    rangeStartOffset = dataStart;
    rangeEndOffset = dataStart + (dataEnd - dataStart) / channels() * channels();

    readTags();
    if (!metadataTag.isDateValid())
        setDefaultDateTime();
    positionAt(rangeStartOffset);
    return kOpenOk;
}

void CWsdFileRead::readTags()
{
    metadataTag.clear();
    const auto store = [this](int field, int at, int length) {
        char block[513];
        std::memcpy(block, text + at, static_cast<size_t>(length));
        block[length] = 0;
        metadataTag.setFieldFromText(field, block, true);
    };
    store(kMetaTitle, kTitle, 128);
    store(kMetaArtist, kArtist, 128);
    store(kMetaAlbum, kAlbum, 128);
    store(kMetaGenre, kGenre, 32);
    store(kMetaLocation, kLocation, 32);
    store(kMetaComment, kComment, 512);

    // YYYYMMDDhhmmss into the masks "    -  -  " and "  :  :  ".
    const char* digits = text + kDateTime;
    char date[11] = "    -  -  ";
    char time[9] = "  :  :  ";
    copySpan(date + 0, digits + 0, 4);
    copySpan(date + 5, digits + 4, 2);
    copySpan(date + 8, digits + 6, 2);
    copySpan(time + 0, digits + 8, 2);
    copySpan(time + 3, digits + 10, 2);
    copySpan(time + 6, digits + 12, 2);
    metadataTag.setFieldFromText(kMetaDate, date, true);
    metadataTag.setFieldFromText(kMetaTime, time, true);
}

const char* CWsdFileRead::getFormatName()
{
    return "WSD";
}

uint32_t CWsdFileRead::getSampleRate()
{
    return static_cast<uint32_t>(samplingFrequency);
}

uint32_t CWsdFileRead::getChannelCount()
{
    return channelCount;
}

int64_t CWsdFileRead::getFrameCount()
{
    return static_cast<int64_t>(((rangeEndOffset - rangeStartOffset) * 8) / channels());
}

int64_t CWsdFileRead::getPlayRangeStart()
{
    return static_cast<int64_t>(((rangeStartOffset - dataStart) * 8) / channels());
}

int64_t CWsdFileRead::getPosition()
{
    return static_cast<int64_t>((((readOffset - rangeStartOffset) - (bufferedCount - bufferPosition)) / channels()) *
                                8);
}

void CWsdFileRead::positionAt(uint64_t offset)
{
    readOffset = offset;
    CBinaryFile64::seek(static_cast<int64_t>(offset), 0);
    std::memset(buffer, 0, sizeof(buffer));
    bufferedCount = bufferPosition = 0;
    endOfData = false;
}

int64_t CWsdFileRead::seek(int64_t frame)
{
    frame = std::clamp<int64_t>(frame, 0, std::max<int64_t>(getFrameCount(), 0));
    positionAt(rangeStartOffset + channels() * (static_cast<uint64_t>(frame) / 8));
    return getPosition();
}

bool CWsdFileRead::setPlayRange(int64_t startFrame, int64_t endFrame)
{
    const uint64_t total = ((dataEnd - dataStart) * 8) / channels();
    const uint64_t s = startFrame < 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(startFrame), total);
    uint64_t e = total;
    if (endFrame >= 0 && std::min<uint64_t>(static_cast<uint64_t>(endFrame), total) > s)
        e = std::min<uint64_t>(static_cast<uint64_t>(endFrame), total);
    rangeStartOffset = dataStart + channels() * (s / 8);
    rangeEndOffset = dataStart + channels() * (e / 8);
    positionAt(rangeStartOffset);
    return true;
}

bool CWsdFileRead::isEndOfData()
{
    return endOfData;
}

int64_t CWsdFileRead::readFramesRaw(uint8_t* const* planes, int64_t bits, int64_t bitOffset)
{
    if (bits <= 0 || bitOffset < 0)
        return 0;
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
        CBinaryFile64::seek(static_cast<int64_t>(readOffset), 0);
        const int got = read(buffer, static_cast<int>(ask));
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

int64_t CWsdFileRead::readFramesFloat(float* const* planes, int64_t bits, int64_t bitOffset)
{
    if (bits <= 0 || bitOffset < 0)
        return 0;
    const unsigned ch = static_cast<unsigned>(channels());
    uint8_t* bytePlanes[2] = {nullptr, nullptr};
    for (unsigned c = 0; c < ch && c < 2; ++c)
        bytePlanes[c] = planes[c] ? reinterpret_cast<uint8_t*>(planes[c] + bitOffset) : nullptr;
    const int64_t result = readFramesRaw(bytePlanes, bits, 0);
    expandDsdToFloat(bytePlanes, planes, static_cast<uint64_t>(bits) / 8, ch, static_cast<uint64_t>(bitOffset));
    return result;
}

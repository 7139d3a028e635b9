#include "engine/foundation/readers/CWsdFileRead.h"

#include "engine/foundation/util/TextHelpers.h"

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

CWsdFileRead::CWsdFileRead() = default;

CWsdFileRead::~CWsdFileRead()
{
    close();
}

uint64_t CWsdFileRead::readUInt(int n)
{
    return readUIntBE(n);
}

void CWsdFileRead::close()
{
    const CScopedCriticalSection guard(streamLock);
    if (isOpen())
        CBinaryFile64::close();
    CWsdFormat::reset();
    metadataTag.clear();
    resetData();
    publishStream();
}

AudioFileOpenResult CWsdFileRead::open(const std::wstring& path)
{
    const CScopedCriticalSection guard(streamLock);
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
    const uint64_t dataEnd = std::min<uint64_t>(getFileSize(), fileSize < 0 ? 0 : static_cast<uint64_t>(fileSize));
    if (dataEnd < dataOffset) {
        close();
        return kOpenBadFormat;
    }
    setDataRange(dataOffset, dataEnd, channelCount);

    readTags();
    if (!metadataTag.isDateValid())
        setDefaultDateTime();
    positionAt(getRangeStartOffset());
    publishStream();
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

/*
 * Adds a required broadcast chunk to the WAV reader. The WAV part opens the file first; then the
 * chunk is searched for and copied into the bext record, and its text fields become the tags. A
 * file without the chunk is closed and refused. readTags works from the record alone, so it has to
 * follow readBextChunk.
 */
#include "engine/foundation/readers/CBwfFileRead.h"

#include "engine/foundation/util/ByteOrder.h"

#include <algorithm>
#include <cstring>

CBwfFileRead::CBwfFileRead() = default;

CBwfFileRead::~CBwfFileRead()
{
    bext.reset();
}

AudioFileOpenResult CBwfFileRead::open(const std::wstring& path)
{
    const CScopedCriticalSection guard(streamLock);
    const AudioFileOpenResult result = CWavFileRead::open(path);
    if (result != kOpenOk)
        return result;
    if (!readBextChunk()) {
        close();
        return kOpenNotThisFormat;
    }
    // This clears the tags along with any date set before, so the date check has to be made again.
    readTags();
    if (!metadataTag.isDateValid())
        setDefaultDateTime();
    positionAt(dataStart);
    publishStream();
    return kOpenOk;
}

void CBwfFileRead::close()
{
    CWavFileRead::close();
    bext.reset();
}

const char* CBwfFileRead::getFormatName()
{
    return "BWF";
}

bool CBwfFileRead::readBextChunk()
{
    seek(firstChunkOffset, 0);
    const int64_t found = findChunk("bext", -1);
    if (found == 0)
        return false;
    read(bext.id, 4);
    bext.size = readUInt(4);

    // The chunk's data is read as far as the chunk (and the file) go; fields it does not reach stay zero.
    uint8_t data[CBextChunk::kFixedSize + CBextChunk::kCodingHistorySize] = {};
    // A chunk of 700 bytes gives all 602 fixed bytes and 98 of coding history; one larger than 858
    // is cut off there.
    const uint64_t wanted = std::min<uint64_t>(bext.size, sizeof data);
    const int got = read(data, static_cast<int>(wanted));
    (void)got;

    const uint8_t* p = data;
    // Copies the next n bytes and moves on. The calls below must keep the stored order and widths,
    // as each field starts where the one before ended.
    auto take = [&p](void* dst, size_t n) {
        std::memcpy(dst, p, n);
        p += n;
    };
    take(bext.description, sizeof bext.description);
    take(bext.originator, sizeof bext.originator);
    take(bext.originatorReference, sizeof bext.originatorReference);
    take(bext.originationDate, sizeof bext.originationDate);
    take(bext.originationTime, sizeof bext.originationTime);
    // Numbers are decoded as little-endian rather than copied, and p is moved by hand since only
    // take advances it.
    bext.timeReferenceLow = readLittleEndianInt(p, 4);
    p += 4;
    bext.timeReferenceHigh = readLittleEndianInt(p, 4);
    p += 4;
    bext.version = static_cast<uint16_t>(readLittleEndianInt(p, 2));
    p += 2;
    take(bext.umid, sizeof bext.umid);
    take(bext.reserved, sizeof bext.reserved);
    // Coding history: the bytes after the fixed part, at most 256.
    take(bext.codingHistory, sizeof bext.codingHistory);
    return true;
}

void CBwfFileRead::readTags()
{
    metadataTag.clear();
    // Larger than the longest field, 256 bytes, so no text is cut short.
    char text[1024];
    bext.getDescription(text, sizeof text);
    metadataTag.setFieldFromText(kMetaTitle, text, true);
    bext.getOriginator(text, sizeof text);
    metadataTag.setFieldFromText(kMetaArtist, text, true);
    bext.getOriginationDate(text, sizeof text);
    metadataTag.setFieldFromText(kMetaDate, text, true);
    bext.getOriginationTime(text, sizeof text);
    metadataTag.setFieldFromText(kMetaTime, text, true);
    bext.getCodingHistory(text, sizeof text);
    metadataTag.setFieldFromText(kMetaComment, text, true);
}

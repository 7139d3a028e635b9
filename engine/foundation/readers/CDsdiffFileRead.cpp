/*
 * Opens DSDIFF files holding plain DSD sound and takes tags and markers from their optional
 * chunks. open goes through the required chunks first, closing the file when one is missing or not
 * accepted, then sets the data range and notes where the DIIN and COMT chunks lie; a start of 0
 * means the chunk is absent. readTags and buildMarkerFrames walk those chunks and put the file
 * position back afterwards. Markers are kept relative to the play range, so they are built after
 * the range is set and again when setPlayRange changes it.
 */
#include "engine/foundation/readers/CDsdiffFileRead.h"

#include "engine/foundation/util/TextHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
uint64_t roundUpToEven(uint64_t n)
{
    // Chunk data and comment texts are padded to an even length: 7 becomes 8, 8 stays 8.
    return n + (n & 1);
}
} // namespace

CDsdiffFileRead::CDsdiffFileRead() = default;

CDsdiffFileRead::~CDsdiffFileRead()
{
    close();
}

uint64_t CDsdiffFileRead::readUInt(int n)
{
    return readUIntBE(n);
}

void CDsdiffFileRead::close()
{
    const CScopedCriticalSection guard(streamLock);
    if (isOpen())
        CBinaryFile64::close();
    CDsdiffFormat::reset();
    metadataTag.clear();
    resetData();
    firstChunkOffset = diinStart = diinEnd = firstCommentOffset = commentEnd = 0;
    commentCount = 0;
    markerFrames.clear();
    publishStream();
}

bool CDsdiffFileRead::readProperties()
{
    CBinaryFile64::seek(static_cast<int64_t>(firstChunkOffset), 0);
    // 4 bytes of id, 8 of size and 4 of type are the least that can be read here.
    if (findChunk64WithType("PROP", "SND ", -1) < 16)
        return false;
    read(propId, 4);
    propSize = readUInt(8);
    read(propType, 4);
    const int64_t localStart = tell();
    // propSize counts the 4 type bytes already read, so the local chunks fill what is left. The
    // cap keeps the value within the signed limit.
    const int64_t limit = static_cast<int64_t>(std::min<uint64_t>(propSize - 4, INT64_MAX));

    // Each local search starts again from here, so the order of the chunks inside PROP does not
    // matter.
    CBinaryFile64::seek(localStart, 0);
    if (findChunk64("FS  ", limit) < 16)
        return false;
    read(fsId, 4);
    fsSize = readUInt(8);
    sampleRate = readUInt(4);

    CBinaryFile64::seek(localStart, 0);
    if (findChunk64("CHNL", limit) < 14)
        return false;
    read(chnlId, 4);
    chnlSize = readUInt(8);
    channelCount = static_cast<uint16_t>(readUInt(2));
    if (channelCount != 1 && channelCount != 2)
        return false;

    CBinaryFile64::seek(localStart, 0);
    if (findChunk64("CMPR", limit) < 16)
        return false;
    read(cmprId, 4);
    cmprSize = readUInt(8);
    read(compressionType, 4);
    // Only plain DSD is read; DST and any other compressed sound data is refused.
    if (!isFourCC(compressionType, "DSD "))
        return false;
    // A rate of 0 would divide by zero wherever time is derived.
    return sampleRate != 0;
}

AudioFileOpenResult CDsdiffFileRead::open(const std::wstring& path)
{
    const CScopedCriticalSection guard(streamLock);
    close();
    if (CBinaryFile64::open(path) == -1)
        return kOpenCannotOpen;

    const bool idOk = read(frm8Id, 4) == 4 && isFourCC(frm8Id, "FRM8");
    frm8Size = readUInt(8);
    const bool typeOk = read(formType, 4) == 4 && isFourCC(formType, "DSD ");
    if (!idOk || !typeOk) {
        close();
        return kOpenNotThisFormat;
    }
    firstChunkOffset = static_cast<uint64_t>(tell());
    const int64_t fileSize = getSize();

    if (findChunk64("FVER", -1) < 16 || !readProperties() || fileSize < 0) {
        close();
        return kOpenBadFormat;
    }

    CBinaryFile64::seek(static_cast<int64_t>(firstChunkOffset), 0);
    if (findChunk64("DSD ", -1) == 0) {
        close();
        return kOpenNotThisFormat;
    }
    read(dsdId, 4);
    dataSize = readUInt(8);
    const uint64_t dataStart = static_cast<uint64_t>(tell());
    // The sound data ends where its chunk says, but never past the end of the file.
    const uint64_t size = static_cast<uint64_t>(fileSize);
    // With dataStart 200, a stored size of 1000 and a file of 900 bytes, 700 bytes remain and the
    // range ends at 900. A start at or past the file's end gives an empty range.
    setDataRange(dataStart, dataStart + std::min(dataSize, size > dataStart ? size - dataStart : 0), channelCount);

    CBinaryFile64::seek(static_cast<int64_t>(firstChunkOffset), 0);
    if (const int64_t found = findChunk64("DIIN", -1); found > 0) {
        const uint64_t at = static_cast<uint64_t>(tell());
        // The size found counts the 12 header bytes: a chunk at 500 with 112 bytes found has its
        // data from 512 to 612.
        diinStart = at + 12;
        diinEnd = std::min<uint64_t>(at + static_cast<uint64_t>(found), size);
    }
    CBinaryFile64::seek(static_cast<int64_t>(firstChunkOffset), 0);
    if (const int64_t found = findChunk64("COMT", -1); found > 0) {
        const uint64_t at = static_cast<uint64_t>(tell());
        // The 12-byte header and the 2-byte comment count come before the first comment.
        firstCommentOffset = at + 14;
        commentEnd = std::min<uint64_t>(at + static_cast<uint64_t>(found), size);
        CBinaryFile64::seek(static_cast<int64_t>(at + 12), 0);
        commentCount = static_cast<uint16_t>(readUInt(2));
    }

    readTags();
    if (!metadataTag.isDateValid())
        setDefaultDateTime();
    buildMarkerFrames();
    positionAt(getRangeStartOffset());
    publishStream();
    return kOpenOk;
}

void CDsdiffFileRead::readDiinText(const char* id, int field)
{
    // Zero-filled and read at most one byte short, so the text stays terminated; a missing chunk
    // leaves it empty.
    char text[1024] = {};
    const int64_t saved = tell();
    CBinaryFile64::seek(static_cast<int64_t>(diinStart), 0);
    if (findChunk64(id, static_cast<int64_t>(diinEnd - diinStart)) > 0) {
        CBinaryFile64::seek(tell() + 12, 0);
        const uint64_t length = readUInt(4);
        read(text, static_cast<int>(std::min<uint64_t>(length, sizeof(text) - 1)));
    }
    metadataTag.setFieldFromText(field, text, true);
    CBinaryFile64::seek(saved, 0);
}

void CDsdiffFileRead::readTags()
{
    metadataTag.clear();
    if (diinStart != 0 && diinEnd > diinStart) {
        readDiinText("DITI", kMetaTitle);
        readDiinText("DIAR", kMetaArtist);
    }
    if (commentCount == 0)
        return;

    const int64_t saved = tell();
    // The comments are walked once, in order, and never past the end of their chunk.
    uint64_t at = firstCommentOffset;
    // A comment's fixed part is 14 bytes: date and time 6, type and reference 4, text length 4. A
    // count larger than the chunk can hold ends at commentEnd.
    for (unsigned i = 0; i < commentCount && at + 14 <= commentEnd; ++i) {
        CBinaryFile64::seek(static_cast<int64_t>(at), 0);
        const int year = static_cast<int>(readUInt(2));
        const int month = static_cast<int>(readUInt(1));
        const int day = static_cast<int>(readUInt(1));
        const int hour = static_cast<int>(readUInt(1));
        const int minutes = static_cast<int>(readUInt(1));
        const uint64_t type = readUInt(2);
        const uint64_t reference = readUInt(2);
        const uint64_t length = readUInt(4);
        char text[128] = {};
        read(text, static_cast<int>(std::min<uint64_t>(length, sizeof(text) - 1)));

        // Only the first comment dates the file. Date parts from the first 0 on are left blank:
        // year 2004, month 5, day 0 gives "2004-05-  " with a blank time.
        if (i == 0) {
            char date[32];
            char time[32] = "  :  :  ";
            if (year != 0 && month != 0 && day != 0) {
                std::snprintf(date, sizeof(date), "%04d-%02d-%02d", year, month, day);
                std::snprintf(time, sizeof(time), "%02d:%02d:00", hour, minutes);
            } else if (year != 0 && month != 0) {
                std::snprintf(date, sizeof(date), "%04d-%02d-  ", year, month);
            } else if (year != 0) {
                std::snprintf(date, sizeof(date), "%04d-  -  ", year);
            } else {
                std::snprintf(date, sizeof(date), "    -  -  ");
            }
            metadataTag.setFieldFromText(kMetaDate, date, true);
            metadataTag.setFieldFromText(kMetaTime, time, true);
        }
        // The file-history comment naming the creating machine; the last one wins.
        if (type == 3 && reference == 2)
            metadataTag.setFieldFromText(kMetaComment, text, true);

        // The loop condition keeps this from going below zero. A text longer than the rest of the
        // chunk ends the walk, as no further comment can follow it.
        const uint64_t rest = commentEnd - (at + 14);
        if (length > rest)
            break;
        // A text of 5 bytes is padded to 6, so the next comment starts 20 bytes on.
        at += 14 + roundUpToEven(length);
    }
    CBinaryFile64::seek(saved, 0);
}

void CDsdiffFileRead::buildMarkerFrames()
{
    markerFrames.clear();
    if (diinStart == 0 || diinEnd <= diinStart)
        return;
    const int64_t rangeStart = getPlayRangeStart();
    const int64_t frames = getFrameCount();
    const int64_t saved = tell();
    const int64_t rate = static_cast<int64_t>(sampleRate);

    CBinaryFile64::seek(static_cast<int64_t>(diinStart), 0);
    for (;;) {
        const int64_t here = tell();
        if (here < 0 || static_cast<uint64_t>(here) >= diinEnd)
            break;
        const int64_t found = findChunk64("MARK", static_cast<int64_t>(diinEnd) - here);
        if (found == 0)
            break;
        const uint64_t at = static_cast<uint64_t>(tell());
        CBinaryFile64::seek(static_cast<int64_t>(at + 12), 0);
        const int64_t hours = static_cast<int64_t>(readUInt(2));
        const int64_t minutes = static_cast<int64_t>(readUInt(1));
        const int64_t seconds = static_cast<int64_t>(readUInt(1));
        const int64_t samples = static_cast<int64_t>(readUInt(4));
        // The offset is signed: a stored 0xFFFFFFFF becomes -1, which moves the marker one sample
        // back.
        const int64_t offset = static_cast<int32_t>(static_cast<uint32_t>(readUInt(4)));
        const uint64_t type = readUInt(2);
        if (type == 0 || type == 4) {
            // At 2822400 Hz, 0 h 1 min 2 s with 100 samples and an offset of -100 gives 62 x
            // 2822400 = 174988800.
            const int64_t p = rate * (hours * 3600 + minutes * 60 + seconds) + samples + offset;
            // Markers outside the play range are dropped; with a range starting at 1000, position
            // 1500 is kept as 500.
            if (p >= rangeStart && p < rangeStart + frames)
                markerFrames.push_back(p - rangeStart);
        }
        // Continue after this chunk's data and pad byte.
        const uint64_t size = static_cast<uint64_t>(found) - 12;
        // A chunk that reaches the end of DIIN is the last one; stopping here also keeps the next
        // seek from going past diinEnd.
        if (size >= diinEnd - (at + 12))
            break;
        CBinaryFile64::seek(static_cast<int64_t>(at + 12 + roundUpToEven(size)), 0);
    }
    CBinaryFile64::seek(saved, 0);
}

const char* CDsdiffFileRead::getFormatName()
{
    return "DSDIFF";
}

uint32_t CDsdiffFileRead::getSampleRate()
{
    return static_cast<uint32_t>(sampleRate);
}

uint32_t CDsdiffFileRead::getChannelCount()
{
    return channelCount;
}

bool CDsdiffFileRead::setPlayRange(int64_t startFrame, int64_t endFrame)
{
    const CScopedCriticalSection guard(streamLock);
    // The range has to change first, because the markers are measured from its start.
    CInterleavedDsdFileReadBase::setPlayRange(startFrame, endFrame);
    buildMarkerFrames();
    return true;
}

// The reference is to the live list, which setPlayRange and close change, so a caller must not
// keep iterators across those calls.
const std::vector<int64_t>& CDsdiffFileRead::getMarkerFrames()
{
    return markerFrames;
}

/*
 * Turns a RIFF/WAVE file into a bounded run of frames with tags and markers. Opening checks the
 * RIFF ids, then the format, since the data size can only be cut into frames once the block align
 * is known; after that it records where the INFO items and cue points lie and reads them. Each
 * top-level chunk search restarts at the first chunk, so the chunks may come in any order. The
 * buffered base gets the frame size and the unpacking from here, and a changed play range leads to
 * new markers.
 */
#include "engine/foundation/readers/CWavFileRead.h"

#include "engine/foundation/util/SampleHelpers.h"
#include "engine/foundation/util/TextHelpers.h"

#include <algorithm>
#include <cstring>

namespace
{

// Sub-format GUIDs of the extensible format: Data1 is the plain format tag, the rest is fixed.
constexpr uint16_t kGuidData2 = 0x0000;
constexpr uint16_t kGuidData3 = 0x0010;
constexpr uint8_t kGuidData4[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

// Six 4-byte fields, read one by one in readCuePoint().
constexpr int64_t kCuePointSize = 24;

} // namespace

CWavFileRead::CWavFileRead() = default;

CWavFileRead::~CWavFileRead()
{
    CWavFileRead::close();
}

uint64_t CWavFileRead::readUInt(int n)
{
    return CBinaryFile64::readUInt(n);
}

void CWavFileRead::resetState()
{
    resetData();
    infoStart = 0;
    infoEnd = 0;
    cueStart = 0;
    cueEnd = 0;
    markerFrames.clear();
}

AudioFileOpenResult CWavFileRead::open(const std::wstring& path)
{
    const CScopedCriticalSection guard(streamLock);
    close();
    if (CBinaryFile64::open(path) == -1)
        return kOpenCannotOpen;
    const int64_t fileSize = getSize();

    // Ids are cleared first: a short read must not leave the defaults in place.
    std::memset(riffId, 0, 4);
    std::memset(waveId, 0, 4);
    read(riffId, 4);
    riffSize = readUInt(4);
    read(waveId, 4);
    if (!isFourCC(riffId, "RIFF") || !isFourCC(waveId, "WAVE")) {
        close();
        return kOpenNotThisFormat;
    }
    // Right after the 12 bytes of RIFF id, size and WAVE id.
    firstChunkOffset = tell();

    if (!readFormatChunk()) {
        close();
        return kOpenBadFormat;
    }

    seek(firstChunkOffset, 0);
    if (findChunk("data", -1) == 0) {
        close();
        return kOpenNotThisFormat;
    }
    read(dataId, 4);
    dataSize = readUInt(4);
    dataStart = tell();
    // A streamed file (sizes 0xFFFFFFFF) or a truncated one holds less than its header says: keep what the
    // file holds, in whole frames.
    const uint64_t available = fileSize > dataStart ? static_cast<uint64_t>(fileSize - dataStart) : 0;
    dataSize = std::min(dataSize, available);
    // Drops a partial frame at the end: 1003 available bytes at block align 4 give 250 frames, so
    // the data ends 1000 bytes after its start.
    dataEnd = dataStart + static_cast<int64_t>(getNumFrames() * blockAlign);
    playStart = dataStart;
    playEnd = dataEnd;

    seek(firstChunkOffset, 0);
    if (const int64_t found = findChunkWithType("LIST", "INFO", -1); found != 0) {
        const int64_t chunk = tell();
        // Skips the id, the size and the "INFO" type, 4 bytes each, to reach the first item. The
        // found length counts from the chunk's id, so it is added to the chunk's start, not to
        // this offset.
        infoStart = chunk + 12;
        infoEnd = std::max(infoStart, std::min(chunk + found, fileSize));
    }

    seek(firstChunkOffset, 0);
    if (const int64_t found = findChunk("cue ", -1); found != 0) {
        const int64_t chunk = tell();
        // The 12 bytes skipped are id, size and point count. The stated count is not used;
        // readCuePoint() derives it from the bytes present.
        cueStart = chunk + 12;
        cueEnd = std::max(cueStart, std::min(chunk + found, fileSize));
    }

    readTags();
    if (!metadataTag.isDateValid())
        setDefaultDateTime();
    // Needs the cue offsets and the play range set above, as markers are filtered by that range.
    buildMarkerFrames();

    positionAt(dataStart);
    publishStream();
    return kOpenOk;
}

void CWavFileRead::close()
{
    const CScopedCriticalSection guard(streamLock);
    CBinaryFile64::close();
    // Back to the header defaults, so the getters report 44100 Hz, 16 bits and 2 channels while no
    // file is open.
    CWavFormat::reset();
    metadataTag.clear();
    resetState();
    publishStream();
}

const char* CWavFileRead::getFormatName()
{
    return "WAV";
}

bool CWavFileRead::readFormatChunk()
{
    seek(firstChunkOffset, 0);
    // The length includes the 8-byte chunk header, so 24 means at least the 16 bytes of plain
    // format fields.
    if (findChunk("fmt ", -1) < 24)
        return false;
    read(fmtId, 4);
    fmtSize = readUInt(4);
    formatTag = static_cast<uint16_t>(readUInt(2));
    channels = static_cast<uint16_t>(readUInt(2));
    sampleRate = readUInt(4);
    avgBytesPerSec = readUInt(4);
    blockAlign = static_cast<uint16_t>(readUInt(2));
    bitsPerSample = static_cast<uint16_t>(readUInt(2));

    // Frames are counted by block align but unpacked by channels and bits, so the two must agree:
    // 24-bit stereo at 44100 Hz needs 6 and 264600.
    if (blockAlign != getBlockAlign() || avgBytesPerSec != getBytesPerSecond())
        return false;
    if (formatTag == kTagExtensible) {
        // 16 plain bytes, 2 for the extension size, 2 for valid bits, 4 for the channel mask and
        // 16 for the GUID.
        if (fmtSize < 40)
            return false;
        readUInt(2); // extension size
        readUInt(2); // valid bits
        readUInt(4); // channel mask
        const uint32_t data1 = static_cast<uint32_t>(readUInt(4));
        const uint16_t data2 = static_cast<uint16_t>(readUInt(2));
        const uint16_t data3 = static_cast<uint16_t>(readUInt(2));
        uint8_t data4[8] = {};
        read(data4, 8);
        if (data2 != kGuidData2 || data3 != kGuidData3 || std::memcmp(data4, kGuidData4, 8) != 0)
            return false;
        // The extensible tag is replaced by the plain one, so the checks below and
        // isFloatingPoint() meet only PCM or float.
        if (data1 == kTagPcm)
            formatTag = kTagPcm;
        else if (data1 == kTagFloat)
            formatTag = kTagFloat;
        else
            return false;
    }
    const bool pairAccepted = ((bitsPerSample == 16 || bitsPerSample == 24) && formatTag == kTagPcm) ||
                              (bitsPerSample == 32 && (formatTag == kTagPcm || formatTag == kTagFloat));
    if (!pairAccepted)
        return false;
    if (channels != 1 && channels != 2)
        return false;
    // A rate of 0 would divide by zero in every later time and rate computation.
    return sampleRate != 0;
}

void CWavFileRead::readTags()
{
    metadataTag.clear();
    // An INFO chunk that was found starts at 12 or later, so zeros mean there is none.
    if (infoStart == 0 && infoEnd == 0)
        return;
    readInfoText(kMetaTitle, "INAM");
    readInfoText(kMetaArtist, "IART");
    readInfoText(kMetaAlbum, "IPRD");
    readInfoText(kMetaGenre, "IGNR");
    readInfoText(kMetaLocation, "IARL");
    readInfoText(kMetaComment, "ISFT");
    readInfoText(kMetaDate, "ICRD");
}

void CWavFileRead::readInfoText(int field, const char* id)
{
    const int64_t keep = tell();
    seek(infoStart, 0);
    if (findChunk(id, infoEnd - infoStart) != 0) {
        readUInt(4); // id
        const uint64_t size = readUInt(4);
        char text[1024] = {};
        // Reads at most 1023 bytes, so the last byte of the zeroed array still ends the text; the
        // rest of a longer item is ignored.
        read(text, static_cast<int>(std::min<uint64_t>(size, sizeof text - 1)));
        if (!hasNonPrintableChars(text))
            metadataTag.setFieldFromText(field, text, true);
    }
    seek(keep, 0);
}

bool CWavFileRead::readCuePoint(int64_t i, CuePoint& point)
{
    // cueEnd is bounded by the file size, so only complete points that the file holds are read.
    if (i < 0 || i >= (cueEnd - cueStart) / kCuePointSize)
        return false;
    const int64_t keep = tell();
    seek(cueStart + kCuePointSize * i, 0);
    point.identifier = static_cast<uint32_t>(readUInt(4));
    point.position = static_cast<uint32_t>(readUInt(4));
    read(point.chunkId, 4);
    point.chunkStart = static_cast<uint32_t>(readUInt(4));
    point.blockStart = static_cast<uint32_t>(readUInt(4));
    point.sampleOffset = static_cast<uint32_t>(readUInt(4));
    seek(keep, 0);
    return true;
}

void CWavFileRead::buildMarkerFrames()
{
    markerFrames.clear();
    const uint64_t start = static_cast<uint64_t>(getPlayRangeStart());
    const uint64_t count = static_cast<uint64_t>(getFrameCount());
    CuePoint point;
    for (int64_t i = 0; readCuePoint(i, point); ++i) {
        // With a play range of 500 frames from 1000, a point at 1200 becomes marker 200, and one
        // at 1500 is left out because the end is exclusive.
        const uint64_t f = point.sampleOffset;
        if (f >= start && f < start + count)
            markerFrames.push_back(static_cast<int64_t>(f - start));
    }
}

uint32_t CWavFileRead::getSampleRate()
{
    return static_cast<uint32_t>(sampleRate);
}

uint32_t CWavFileRead::getBitsPerSample()
{
    return bitsPerSample;
}

uint32_t CWavFileRead::getChannelCount()
{
    return channels;
}

int64_t CWavFileRead::bytesPerFrame() const
{
    return blockAlign;
}

void CWavFileRead::unpackFrames(const uint8_t* buffer, int32_t* const* planes, int64_t n, int64_t planeOffset)
{
    unpackLittleEndianToInt32(buffer, planes, static_cast<uint64_t>(n), channels, bitsPerSample,
                              static_cast<uint64_t>(planeOffset));
}

void CWavFileRead::playRangeChanged()
{
    // Rebuilt from the file, because the current list lacks the points outside the old range.
    buildMarkerFrames();
}

bool CWavFileRead::isFloatingPoint()
{
    return formatTag == kTagFloat;
}

const std::vector<int64_t>& CWavFileRead::getMarkerFrames()
{
    // Refers to the live list, whose contents change with the play range and are emptied by
    // close().
    return markerFrames;
}

/*
 * Opens AIFF files by searching for each chunk from the first one on, so chunk order does not
 * matter. The form header and format are checked first, because the frame size they give is needed
 * to bound the sound data; then the tag chunk is located and read. A failure after the file is
 * opened closes it again. The form, format, tag and unpacking steps are virtual, so a derived
 * reader can change them while open keeps the sequence. Samples are read by the buffered base
 * class from the offsets set here.
 */
#include "engine/foundation/readers/CAiffFileRead.h"

#include "engine/foundation/tags/CID3v2Read.h"
#include "engine/foundation/util/SampleHelpers.h"
#include "engine/foundation/util/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <memory>

CAiffFileRead::CAiffFileRead() = default;

CAiffFileRead::~CAiffFileRead()
{
    CAiffFileRead::close();
}

uint64_t CAiffFileRead::readUInt(int n)
{
    return readUIntBE(n);
}

void CAiffFileRead::resetState()
{
    resetData();
    artworkSize = 0;
    tagOffset = 0;
}

AudioFileOpenResult CAiffFileRead::open(const std::wstring& path)
{
    const CScopedCriticalSection guard(streamLock);
    // Clears whatever an earlier file left behind. close() takes streamLock again under this
    // guard, so the lock has to be re-entrant.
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
    // The size found counts the 8-byte chunk header, and 8 more bytes hold the offset and block
    // size, so 16 is the least that can be read.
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
    // With 4-byte frames, dataStart 54 and a file of 1054 bytes, 250 frames are available; a
    // stored count of 300 is cut to 250 and dataEnd becomes 1054.
    dataEnd = dataStart + std::min(static_cast<int64_t>(sampleFrames), available) * frameBytes;
    playStart = dataStart;
    playEnd = dataEnd;

    seek(firstChunkOffset, 0);
    // The search stops at the chunk's start, so 8 bytes of id and size are skipped to reach the
    // tag itself.
    if (findChunk("ID3 ", -1) != 0)
        tagOffset = tell() + 8;
    readTagChunk();
    if (!metadataTag.isDateValid())
        setDefaultDateTime();

    positionAt(dataStart);
    publishStream();
    return kOpenOk;
}

void CAiffFileRead::close()
{
    const CScopedCriticalSection guard(streamLock);
    CBinaryFile64::close();
    CAiffFormat::reset();
    metadataTag.clear();
    resetState();
    publishStream();
}

const char* CAiffFileRead::getFormatName()
{
    return "AIFF";
}

bool CAiffFileRead::readFormHeader()
{
    return readFormHeaderOfType("AIFF");
}

bool CAiffFileRead::readFormHeaderOfType(const char* type)
{
    // Ids are cleared first: a short read must not leave the defaults in place.
    std::memset(formId, 0, 4);
    std::memset(formType, 0, 4);
    read(formId, 4);
    formSize = readUInt(4);
    read(formType, 4);
    return isFourCC(formId, "FORM") && isFourCC(formType, type);
}

bool CAiffFileRead::readFormatChunk()
{
    seek(firstChunkOffset, 0);
    // 8 header bytes plus the 18 bytes of the plain layout; the reads below consume exactly these
    // 26.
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

std::unique_ptr<CID3v2Read> CAiffFileRead::openTagChunk()
{
    if (tagOffset == 0)
        return nullptr;
    return std::unique_ptr<CID3v2Read>(createId3v2Read(getPath(), tagOffset));
}

bool CAiffFileRead::readTagChunk()
{
    metadataTag.clear();
    std::unique_ptr<CID3v2Read> reader = openTagChunk();
    if (!reader)
        return false;
    metadataTag.setFromTagReader(*reader);
    metadataTag.setFieldFromTagReader(reader.get());
    // A null buffer asks for the size alone; the picture bytes are fetched later by readArtwork.
    const int64_t pictureSize = reader->getAttachedPicture(nullptr, 0);
    if (pictureSize > 0) {
        // The picture sits inside the audio file, so the artwork path is the file's own path.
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
    // The tag is read through its own file handle: the stream's reading is left alone.
    int64_t result = 0;
    if (std::unique_ptr<CID3v2Read> reader = openTagChunk())
        result = reader->getAttachedPicture(buffer, size);
    // Without a picture the caller's buffer is zeroed, so it does not keep stale bytes.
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

int64_t CAiffFileRead::bytesPerFrame() const
{
    return getFrameBytes();
}

void CAiffFileRead::unpackFrames(const uint8_t* buffer, int32_t* const* planes, int64_t n, int64_t planeOffset)
{
    unpackBigEndianToInt32(buffer, planes, static_cast<uint64_t>(n), channels, sampleSize,
                           static_cast<uint64_t>(planeOffset));
}

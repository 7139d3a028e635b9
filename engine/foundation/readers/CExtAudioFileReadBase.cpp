/*
 * Drives a platform decoder that delivers 32-bit integers and confines it to a play range.
 * openDecoder has the derived class accept the format and read the tags, then derives the length
 * and bit rates and publishes the stream. Decoder positions count from the start of the file while
 * callers' positions count from playStart, so seekStream adds it and getStreamPosition subtracts
 * it. readFramesRaw limits a request to the range and clears what it cannot fill; readFramesFloat
 * builds on it.
 */
#include "engine/foundation/readers/CExtAudioFileReadBase.h"

#include "engine/foundation/readers/ExtAudioFileTags.h"
#include "engine/foundation/util/SampleHelpers.h"

#include <algorithm>

using namespace audiofile;
using namespace extaudiotags;

CExtAudioFileReadBase::CExtAudioFileReadBase() = default;

CExtAudioFileReadBase::~CExtAudioFileReadBase()
{
    if (audioFile != nullptr)
        extAudioFileDispose(audioFile);
    audioFile = nullptr;
}

AudioFileOpenResult CExtAudioFileReadBase::openDecoder(const std::string& url, const std::wstring& newPath)
{
    if (extAudioFileOpenUrl(url, &audioFile) != kNoErr) {
        // Cleared before close, so that nothing tries to dispose of a decoder that was not opened.
        audioFile = nullptr;
        close();
        return kOpenCannotOpen;
    }
    if (extAudioFileGetFileDataFormat(audioFile, &fileFormat) != kNoErr ||
        extAudioFileGetFileLengthFrames(audioFile, &fileLength) != kNoErr) {
        close();
        return kOpenCannotOpen;
    }
    if (fileFormat.channelsPerFrame != 1 && fileFormat.channelsPerFrame != 2) {
        close();
        return kOpenBadFormat;
    }
    if (!acceptFormat(newPath)) {
        close();
        return kOpenBadFormat;
    }
    if (!setInt32ClientFormat(audioFile, fileFormat, bufferList)) {
        close();
        return kOpenCannotOpen;
    }

    path = newPath;
    readTags();
    // Kept at 0 or above, which the clamp in setPlayRange relies on for its bounds.
    totalFrames = std::max<int64_t>(0, fileLength);
    playStart = 0;
    playEnd = totalFrames.load();

    AudioFileId file = nullptr;
    uint64_t byteCount = 0;
    if (extAudioFileGetAudioFile(audioFile, &file) != kNoErr || audioFileGetBitRate(file, &nominalBitRate) != kNoErr ||
        audioFileGetAudioDataByteCount(file, &byteCount) != kNoErr)
        return kOpenCannotOpen; // the decoder stays held until close or the caller deletes the reader
    averageBitRate = 0;
    if (const int64_t total = totalFrames; total >= 1) {
        // 128 bits keep the product from overflowing. Example: 10000000 bytes at 44100 Hz over
        // 8820000 frames (200 s) give 80000000 * 44100 / 8820000 = 400000 bits per second.
        const unsigned __int128 bits = static_cast<unsigned __int128>(byteCount) * 8u * getSampleRate();
        averageBitRate =
            static_cast<uint32_t>(std::min<unsigned __int128>(bits / static_cast<uint64_t>(total), UINT32_MAX));
    }
    if (!metadataTag.isDateValid())
        setDefaultDateTime();
    publishStream();
    return kOpenOk;
}

void CExtAudioFileReadBase::releaseDecoder()
{
    if (audioFile != nullptr)
        extAudioFileDispose(audioFile);
    audioFile = nullptr;
    metadataTag.clear();
    path.clear();
    totalFrames = 0;
    playStart = 0;
    playEnd = 0;
    artworkSize = 0;
    endOfData = false;
}

uint32_t CExtAudioFileReadBase::getSampleRate()
{
    // The negated comparison also sends NaN to the fallback. The upper limit matters because
    // converting a double outside the range of uint32_t is undefined.
    if (!(fileFormat.sampleRate > 0.0))
        return 44100;
    if (fileFormat.sampleRate >= 4294967296.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(fileFormat.sampleRate);
}

int64_t CExtAudioFileReadBase::getFrameCount()
{
    return playEnd - playStart;
}

int64_t CExtAudioFileReadBase::getStreamPosition()
{
    int64_t frame = 0;
    if (audioFile == nullptr || extAudioFileTell(audioFile, &frame) != kNoErr)
        return 0;
    return frame - playStart;
}

void CExtAudioFileReadBase::seekStream(int64_t frame)
{
    // A refused seek leaves the decoder where it stands; the position published after the read says where.
    if (audioFile != nullptr)
        extAudioFileSeek(audioFile, playStart + frame);
    endOfData = false;
}

bool CExtAudioFileReadBase::isStreamEndOfData()
{
    return endOfData;
}

bool CExtAudioFileReadBase::setPlayRange(int64_t startFrame, int64_t endFrame)
{
    const CScopedCriticalSection guard(streamLock);
    const int64_t total = totalFrames;
    const int64_t start = std::clamp<int64_t>(startFrame, 0, total);
    const int64_t end = std::min(endFrame, total);
    playStart = start;
    // An end at or before the start means the end of the file. Example with 1000 frames: start
    // 1200 and end 1500 both become 1000, which leaves an empty range.
    playEnd = end > start ? end : total;
    // Relative to the playStart just stored, so it has to come after it; it also clears endOfData.
    seekStream(0);
    publishStream();
    return true;
}

int64_t CExtAudioFileReadBase::getPlayRangeStart()
{
    return playStart;
}

int64_t CExtAudioFileReadBase::getArtworkSize()
{
    return artworkSize;
}

bool CExtAudioFileReadBase::isOnOpticalDisc()
{
    return false;
}

bool CExtAudioFileReadBase::reopen()
{
    return false;
}

uint64_t CExtAudioFileReadBase::getBitRate()
{
    return nominalBitRate != 0 ? nominalBitRate : averageBitRate;
}

int64_t CExtAudioFileReadBase::readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset)
{
    if (frames <= 0)
        return 0;
    const StreamRead access(*this);
    const unsigned channels = std::min<unsigned>(getChannelCount(), audiofile::AudioBufferList::kMaxBuffers);
    // Frames left in the play range, in signed 64-bit arithmetic, never below 0.
    int64_t n = std::max<int64_t>(0, std::min(getFrameCount() - getStreamPosition(), frames));
    n = readPlatformFrames(audioFile, bufferList, planes, channels, n, offset, playStart, playEnd, totalFrames);
    if (n < 0) {
        // The file could not be read on (an I/O error): its data ends here for the player, whose song ends as one
        // cut short rather than as one played to its end; the length stays what it was.
        endOfData = true;
        n = 0;
    }
    // Example: when 1000 of 4096 frames were read at offset 0, this clears 3096 frames from frame
    // 1000 on.
    if (n < frames)
        clearInt32Samples(planes, static_cast<uint64_t>(frames - n), channels, static_cast<uint64_t>(offset + n));
    return n;
}

int64_t CExtAudioFileReadBase::readFramesFloat(float* const* planes, int64_t frames, int64_t offset)
{
    // Both types take 4 bytes, so the caller's float planes first hold the integers and are then
    // converted in place. The cleared tail stays as it is, since zero bits mean 0 in either type.
    int32_t* const* intPlanes = reinterpret_cast<int32_t* const*>(planes);
    const int64_t n = readFramesRaw(intPlanes, frames, offset);
    if (n > 0)
        int32ToFloat(intPlanes, planes, static_cast<uint64_t>(n), getChannelCount(), static_cast<uint64_t>(offset),
                     static_cast<uint64_t>(offset));
    return n;
}

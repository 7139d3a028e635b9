#include "readers/CIOSMediaFileRead.h"

#include "mediaplayer/MediaAssetURL.h"
#include "readers/ExtAudioFileTags.h"
#include "tags/CID3v1FileRead.h"
#include "tags/CID3v2Read.h"
#include "util/PathHelpers.h"
#include "util/SampleHelpers.h"
#include "util/TextHelpers.h"

#include <algorithm>
#include <cwchar>
#include <memory>

using namespace audiofile;
using namespace extaudiotags;

namespace
{

// Linear PCM is named by the URL's extension (which carries the query behind it).
const char* linearPcmName(const std::wstring& path)
{
    wchar_t extension[128] = {};
    wchar_t lower[128] = {};
    getPathExtension(path.c_str(), extension, 128);
    wideToLower(extension, lower);
    if (std::wcsstr(lower, L"wav") != nullptr || std::wcsstr(lower, L"bwf") != nullptr)
        return "WAV";
    if (std::wcsstr(lower, L"aif") != nullptr)
        return "AIFF";
    return "WAV";
}

} // namespace

CIOSMediaFileRead::CIOSMediaFileRead() = default;

CIOSMediaFileRead::~CIOSMediaFileRead()
{
    close();
}

int CIOSMediaFileRead::open(const std::wstring& newPath)
{
    const CScopedCriticalSection guard(streamLock);
    close();
    // Only the media library's own asset URLs are opened: any other text (a path, another scheme, a
    // concatenation) never reaches the platform.
    const std::string url = wideToUtf8String(newPath);
    std::string file;
    if (!mediaplayer::isAssetURL(url) || !mediaplayer::resolveAssetURL(url, file))
        return kOpenCannotOpen;
    if (extAudioFileOpenUrl(url, &audioFile) != kNoErr) {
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
    if (const char* name = compressedFormatName(fileFormat.formatId)) {
        formatName = name;
    } else if (fileFormat.formatId == kFormatLinearPcm) {
        formatName = linearPcmName(newPath);
    } else {
        close();
        return kOpenBadFormat;
    }
    if (!setInt32ClientFormat(audioFile, fileFormat, bufferList)) {
        close();
        return kOpenCannotOpen;
    }

    path = newPath;
    tagFile = file;
    readTags();
    totalFrames = std::max<int64_t>(0, fileLength);
    playStart = 0;
    playEnd = totalFrames.load();

    AudioFileId audio = nullptr;
    uint64_t byteCount = 0;
    if (extAudioFileGetAudioFile(audioFile, &audio) != kNoErr ||
        audioFileGetBitRate(audio, &nominalBitRate) != kNoErr ||
        audioFileGetAudioDataByteCount(audio, &byteCount) != kNoErr)
        return kOpenCannotOpen; // the caller deletes the reader
    averageBitRate = 0;
    if (const int64_t total = totalFrames; total >= 1) {
        const unsigned __int128 bits = static_cast<unsigned __int128>(byteCount) * 8u * getSampleRate();
        averageBitRate =
            static_cast<uint32_t>(std::min<unsigned __int128>(bits / static_cast<uint64_t>(total), UINT32_MAX));
    }
    if (!metadataTag.isDateValid())
        setDefaultDateTime();
    publishStream();
    return kOpenOk;
}

void CIOSMediaFileRead::close()
{
    const CScopedCriticalSection guard(streamLock);
    if (audioFile != nullptr)
        extAudioFileDispose(audioFile);
    audioFile = nullptr;
    metadataTag.clear();
    path.clear();
    tagFile.clear();
    totalFrames = 0;
    playStart = 0;
    playEnd = 0;
    artworkSize = 0;
    artworkInTag = false;
    publishStream();
}

const char* CIOSMediaFileRead::getFormatName()
{
    return formatName;
}

uint32_t CIOSMediaFileRead::getSampleRate()
{
    if (!(fileFormat.sampleRate > 0.0))
        return 44100;
    if (fileFormat.sampleRate >= 4294967296.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(fileFormat.sampleRate);
}

uint32_t CIOSMediaFileRead::getBitsPerSample()
{
    return sourceBitDepth(fileFormat);
}

uint32_t CIOSMediaFileRead::getChannelCount()
{
    return fileFormat.channelsPerFrame != 0 ? (fileFormat.channelsPerFrame & 0xFFFFu) : 2;
}

int64_t CIOSMediaFileRead::getFrameCount()
{
    return playEnd - playStart;
}

int64_t CIOSMediaFileRead::getStreamPosition()
{
    int64_t frame = 0;
    if (audioFile == nullptr || extAudioFileTell(audioFile, &frame) != kNoErr)
        return 0;
    return frame - playStart;
}

void CIOSMediaFileRead::seekStream(int64_t frame)
{
    // A refused seek leaves the decoder where it stands; the position published after the read says where.
    if (audioFile != nullptr)
        extAudioFileSeek(audioFile, playStart + frame);
}

bool CIOSMediaFileRead::setPlayRange(int64_t startFrame, int64_t endFrame)
{
    const CScopedCriticalSection guard(streamLock);
    const int64_t total = totalFrames;
    const int64_t start = std::clamp<int64_t>(startFrame, 0, total);
    const int64_t end = std::min(endFrame, total);
    playStart = start;
    playEnd = end > start ? end : total;
    seekStream(0);
    publishStream();
    return true;
}

int64_t CIOSMediaFileRead::getPlayRangeStart()
{
    return playStart;
}

int64_t CIOSMediaFileRead::getArtworkSize()
{
    return artworkSize;
}

int64_t CIOSMediaFileRead::readArtwork(void* buffer, int64_t size)
{
    if (artworkInTag) {
        std::unique_ptr<CID3v2Read> id3v2(createId3v2Read(wideFromUtf8(tagFile), 0));
        return id3v2 != nullptr ? id3v2->getAttachedPicture(buffer, size) : 0;
    }
    return copyAlbumArtwork(audioFile, buffer, size);
}

bool CIOSMediaFileRead::isOnOpticalDisc()
{
    return false;
}

bool CIOSMediaFileRead::reopen()
{
    return false;
}

bool CIOSMediaFileRead::isLossless()
{
    return fileFormat.formatId == kFormatAppleLossless || fileFormat.formatId == kFormatLinearPcm ||
           fileFormat.formatId == kFormatFlac;
}

bool CIOSMediaFileRead::isCompressed()
{
    return fileFormat.formatId != kFormatLinearPcm;
}

bool CIOSMediaFileRead::isVariableBitRate()
{
    return fileFormat.formatId == kFormatAppleLossless || fileFormat.formatId == kFormatFlac || nominalBitRate == 0;
}

uint64_t CIOSMediaFileRead::getBitRate()
{
    return nominalBitRate != 0 ? nominalBitRate : averageBitRate;
}

int64_t CIOSMediaFileRead::readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset)
{
    if (frames <= 0)
        return 0;
    const StreamRead access(*this);
    const unsigned channels = std::min<unsigned>(getChannelCount(), audiofile::AudioBufferList::kMaxBuffers);
    int64_t n = std::max<int64_t>(0, std::min(getFrameCount() - getStreamPosition(), frames));
    n = readPlatformFrames(audioFile, bufferList, planes, channels, n, offset, playStart, playEnd, totalFrames);
    if (n < frames)
        clearInt32Samples(planes, static_cast<uint64_t>(frames - n), channels, static_cast<uint64_t>(offset + n));
    return n;
}

int64_t CIOSMediaFileRead::readFramesFloat(float* const* planes, int64_t frames, int64_t offset)
{
    int32_t* const* intPlanes = reinterpret_cast<int32_t* const*>(planes);
    const int64_t n = readFramesRaw(intPlanes, frames, offset);
    if (n > 0)
        int32ToFloat(intPlanes, planes, static_cast<uint64_t>(n), getChannelCount(), static_cast<uint64_t>(offset),
                     static_cast<uint64_t>(offset));
    return n;
}

void CIOSMediaFileRead::readTags()
{
    metadataTag.clear();
    AudioFileId audio = nullptr;
    InfoDictionary info;
    if (extAudioFileGetAudioFile(audioFile, &audio) != kNoErr || audioFileGetInfoDictionary(audio, &info) != kNoErr)
        return;
    importInfoDictionary(metadataTag, info);

    // The ID3 tags are read from the item's file, which the URL names.
    const std::wstring file = wideFromUtf8(tagFile);
    std::unique_ptr<CID3v2Read> id3v2(createId3v2Read(file, 0));
    if (id3v2 != nullptr) {
        importId3v2Tag(metadataTag, *id3v2);
        metadataTag.setFieldFromTagReader(id3v2.get());
        const int64_t pictureSize = id3v2->getAttachedPicture(nullptr, 0);
        if (pictureSize > 0) {
            metadataTag.setField(kMetaArtworkPath, getPath(), true);
            artworkSize = pictureSize;
            artworkInTag = true;
        }
    } else {
        CID3v1FileRead id3v1;
        if (id3v1.read(file) == 0)
            importId3v1Tag(metadataTag, id3v1);
    }

    importRecordedDate(metadataTag, info);

    if (metadataTag.getField(kMetaArtworkPath).empty()) {
        const int64_t length = copyAlbumArtwork(audioFile, nullptr, 0);
        if (length > 0) {
            metadataTag.setField(kMetaArtworkPath, getPath(), false);
            artworkSize = length;
        }
    }
}

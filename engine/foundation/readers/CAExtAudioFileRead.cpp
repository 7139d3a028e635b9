#include "readers/CAExtAudioFileRead.h"

#include "audiofile/UrlAsset.h"
#include "readers/ExtAudioFileTags.h"
#include "tags/CID3v1FileRead.h"
#include "tags/CID3v2Read.h"
#include "util/SampleHelpers.h"
#include "util/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace audiofile;
using namespace extaudiotags;

CAExtAudioFileRead::CAExtAudioFileRead() = default;

CAExtAudioFileRead::~CAExtAudioFileRead()
{
    if (audioFile != nullptr)
        extAudioFileDispose(audioFile);
    audioFile = nullptr;
    metadataTag.clear();
}

std::string CAExtAudioFileRead::fileUrl() const
{
    return fileUrlForPath(wideToUtf8String(getPath()));
}

int CAExtAudioFileRead::open(const std::wstring& newPath)
{
    const CScopedCriticalSection guard(streamLock);
    close();
    if (newPath.empty())
        return kOpenCannotOpen;
    const std::string url = fileUrlForPath(wideToUtf8String(newPath));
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
    if (fileFormat.formatId != kFormatMpegLayer3 && fileFormat.formatId != kFormatMpeg4Aac &&
        fileFormat.formatId != kFormatAppleLossless) {
        close();
        return kOpenBadFormat;
    }
    if (!setInt32ClientFormat(audioFile, fileFormat, bufferList)) {
        close();
        return kOpenCannotOpen;
    }

    path = newPath;
    readTags();
    totalFrames = std::max<int64_t>(0, fileLength);
    playStart = 0;
    playEnd = totalFrames.load();

    AudioFileId file = nullptr;
    uint64_t byteCount = 0;
    if (extAudioFileGetAudioFile(audioFile, &file) != kNoErr || audioFileGetBitRate(file, &nominalBitRate) != kNoErr ||
        audioFileGetAudioDataByteCount(file, &byteCount) != kNoErr)
        return kOpenCannotOpen; // the handle stays held until close, as the platform reader does
    averageBitRate = 0;
    if (const int64_t total = totalFrames; total >= 1) {
        const unsigned __int128 bits = static_cast<unsigned __int128>(byteCount) * 8u * getSampleRate();
        averageBitRate = static_cast<uint32_t>(bits / static_cast<uint64_t>(total));
    }
    if (!metadataTag.isDateValid())
        setDefaultDateTime();
    publishStream();
    return kOpenOk;
}

void CAExtAudioFileRead::close()
{
    const CScopedCriticalSection guard(streamLock);
    if (audioFile != nullptr)
        extAudioFileDispose(audioFile);
    audioFile = nullptr;
    metadataTag.clear();
    path.clear();
    totalFrames = 0;
    playStart = 0;
    playEnd = 0;
    artworkSize = 0;
    artworkInId3 = false;
    publishStream();
}

const char* CAExtAudioFileRead::getFormatName()
{
    switch (fileFormat.formatId) {
    case kFormatMpegLayer3:
        return "MP3";
    case kFormatMpeg4Aac:
        return "AAC";
    case kFormatAppleLossless:
        return "ALAC";
    default:
        return "";
    }
}

uint32_t CAExtAudioFileRead::getSampleRate()
{
    if (!(fileFormat.sampleRate > 0.0))
        return 44100;
    if (fileFormat.sampleRate >= 4294967296.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(fileFormat.sampleRate);
}

uint32_t CAExtAudioFileRead::getBitsPerSample()
{
    if (fileFormat.bitsPerChannel != 0)
        return fileFormat.bitsPerChannel;
    if (fileFormat.formatId == kFormatAppleLossless) {
        switch (fileFormat.formatFlags) {
        case 0:
        case 1:
            return 16;
        case 2:
            return 20;
        case 3:
            return 24;
        default:
            return 32;
        }
    }
    return 32;
}

uint32_t CAExtAudioFileRead::getChannelCount()
{
    return fileFormat.channelsPerFrame != 0 ? fileFormat.channelsPerFrame : 2;
}

int64_t CAExtAudioFileRead::getFrameCount()
{
    return playEnd - playStart;
}

int64_t CAExtAudioFileRead::getStreamPosition()
{
    int64_t frame = 0;
    if (audioFile == nullptr || extAudioFileTell(audioFile, &frame) != kNoErr)
        return 0;
    return frame - playStart;
}

void CAExtAudioFileRead::seekStream(int64_t frame)
{
    // A refused seek leaves the decoder where it stands; the position published after the read says where.
    if (audioFile != nullptr)
        extAudioFileSeek(audioFile, playStart + frame);
}

bool CAExtAudioFileRead::setPlayRange(int64_t startFrame, int64_t endFrame)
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

int64_t CAExtAudioFileRead::getPlayRangeStart()
{
    return playStart;
}

int64_t CAExtAudioFileRead::getArtworkSize()
{
    return artworkSize;
}

bool CAExtAudioFileRead::isOnOpticalDisc()
{
    return false;
}

bool CAExtAudioFileRead::reopen()
{
    return false;
}

bool CAExtAudioFileRead::isLossless()
{
    return fileFormat.formatId == kFormatAppleLossless;
}

bool CAExtAudioFileRead::isCompressed()
{
    return true;
}

bool CAExtAudioFileRead::isVariableBitRate()
{
    return isLossless() || nominalBitRate == 0;
}

uint64_t CAExtAudioFileRead::getBitRate()
{
    return nominalBitRate != 0 ? nominalBitRate : averageBitRate;
}

int64_t CAExtAudioFileRead::readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset)
{
    if (frames <= 0)
        return 0;
    const StreamRead access(*this);
    const unsigned channels = std::min<unsigned>(getChannelCount(), audiofile::AudioBufferList::kMaxBuffers);
    // Frames left in the play range, in signed 64-bit arithmetic, never below 0.
    int64_t n = std::max<int64_t>(0, std::min(getFrameCount() - getStreamPosition(), frames));
    n = readPlatformFrames(audioFile, bufferList, planes, channels, n, offset, playStart, playEnd, totalFrames);
    if (n < frames)
        clearInt32Samples(planes, static_cast<uint64_t>(frames - n), channels, static_cast<uint64_t>(offset + n));
    return n;
}

int64_t CAExtAudioFileRead::readFramesFloat(float* const* planes, int64_t frames, int64_t offset)
{
    int32_t* const* intPlanes = reinterpret_cast<int32_t* const*>(planes);
    const int64_t n = readFramesRaw(intPlanes, frames, offset);
    if (n > 0)
        int32ToFloat(intPlanes, planes, static_cast<uint64_t>(n), getChannelCount(), static_cast<uint64_t>(offset),
                     static_cast<uint64_t>(offset));
    return n;
}

void CAExtAudioFileRead::readTags()
{
    metadataTag.clear();
    AudioFileId file = nullptr;
    InfoDictionary info;
    if (extAudioFileGetAudioFile(audioFile, &file) != kNoErr || audioFileGetInfoDictionary(file, &info) != kNoErr)
        return;
    importInfoDictionary(metadataTag, info);

    const std::vector<MetadataItem> items = urlAssetMetadata(fileUrl());
    for (const MetadataItem& item :
         metadataItemsFromArray(items, kMetadataiTunesKeyDiscCompilation, kMetadataKeySpaceiTunes))
        if (item.stringValue)
            metadataTag.setField(kMetaCompilation, wideFromUtf8(*item.stringValue), true);
    for (const MetadataItem& item :
         metadataItemsFromArray(items, kMetadataiTunesKeyAlbumArtist, kMetadataKeySpaceiTunes))
        if (item.stringValue)
            metadataTag.setField(kMetaAlbumArtist, wideFromUtf8(*item.stringValue), true);

    std::unique_ptr<CID3v2Read> id3v2(createId3v2Read(getPath(), 0));
    if (id3v2 != nullptr) {
        importId3v2Tag(metadataTag, *id3v2);
        metadataTag.setFieldFromTagReader(id3v2.get());
        const int64_t pictureSize = id3v2->getAttachedPicture(nullptr, 0);
        if (pictureSize != 0) {
            metadataTag.setField(kMetaArtworkPath, getPath(), false);
            artworkSize = pictureSize;
            artworkInId3 = true;
        }
    } else {
        CID3v1FileRead id3v1;
        if (id3v1.read(getPath()) == 0)
            importId3v1Tag(metadataTag, id3v1);
    }

    importRecordedDate(metadataTag, info);

    if (metadataTag.getField(kMetaArtworkPath).empty()) {
        const int64_t length = readAlbumArtwork(nullptr, 0);
        if (length > 0) {
            metadataTag.setField(kMetaArtworkPath, getPath(), false);
            artworkSize = length;
        }
    }
}

int64_t CAExtAudioFileRead::readAlbumArtwork(void* buffer, int64_t size)
{
    AudioFileId file = nullptr;
    std::vector<uint8_t> data;
    if (audioFile == nullptr || extAudioFileGetAudioFile(audioFile, &file) != kNoErr ||
        audioFileGetAlbumArtwork(file, &data) != kNoErr)
        return 0;
    const int64_t length = static_cast<int64_t>(data.size());
    if (buffer != nullptr) {
        if (length > size)
            return 0;
        std::memcpy(buffer, data.data(), data.size());
    }
    return length;
}

int64_t CAExtAudioFileRead::readArtwork(void* buffer, int64_t size)
{
    if (artworkInId3) {
        std::unique_ptr<CID3v2Read> id3v2(createId3v2Read(getPath(), 0));
        return id3v2 != nullptr ? id3v2->getAttachedPicture(buffer, size) : 0;
    }
    return readAlbumArtwork(buffer, size);
}

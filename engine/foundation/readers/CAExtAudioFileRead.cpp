#include "readers/CAExtAudioFileRead.h"

#include "audiofile/UrlAsset.h"
#include "tags/CID3v1FileRead.h"
#include "tags/CID3v2Read.h"
#include "tags/CID3v2_3Read.h"
#include "util/SampleHelpers.h"
#include "util/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace audiofile;

namespace
{

constexpr size_t kTagBufferSize = 1024;

std::wstring wideFromUtf8(const std::string& text)
{
    std::vector<wchar_t> wide(text.size() + 1);
    utf8ToWide(text.c_str(), wide.data(), wide.size());
    return std::wstring(wide.data());
}

bool isBlankDate(const std::wstring& date)
{
    std::wstring trimmed = date;
    while (!trimmed.empty() && trimmed.back() == L' ')
        trimmed.pop_back();
    return trimmed.empty() || trimmed == L"    -  -";
}

} // namespace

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
    if (!setClientFormat()) {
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

bool CAExtAudioFileRead::setClientFormat()
{
    StreamDescription client;
    client.sampleRate = fileFormat.sampleRate;
    client.formatId = kFormatLinearPcm;
    client.formatFlags = kFlagIsSignedInteger | kFlagIsPacked | kFlagIsNonInterleaved; // 44
    client.bytesPerPacket = 4;
    client.framesPerPacket = 1;
    client.bytesPerFrame = 4;
    client.channelsPerFrame = fileFormat.channelsPerFrame;
    client.bitsPerChannel = 32;
    if (extAudioFileSetClientDataFormat(audioFile, client) != kNoErr)
        return false;
    bufferList = AudioBufferList();
    bufferList.count = fileFormat.channelsPerFrame;
    for (uint32_t c = 0; c < bufferList.count; ++c)
        bufferList.buffers[c] = AudioBuffer{1, 0, nullptr};
    return true;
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
    // Frames left in the play range, in signed 64-bit arithmetic, never below 0; one platform read takes at
    // most 32 bits of frames.
    int64_t n = std::max<int64_t>(0, std::min(getFrameCount() - getStreamPosition(), frames));
    n = std::min<int64_t>(n, 0x7FFFFFFF / 4);
    if (audioFile != nullptr && n > 0) {
        // A null plane skips its channel: the decoder then drops that channel's samples.
        for (unsigned c = 0; c < bufferList.count && c < channels; ++c) {
            bufferList.buffers[c].numberChannels = 1;
            bufferList.buffers[c].dataByteSize = static_cast<uint32_t>(n * 4);
            bufferList.buffers[c].data = planes[c] != nullptr ? planes[c] + offset : nullptr;
        }
        uint32_t count = static_cast<uint32_t>(n);
        const Status status = extAudioFileRead(audioFile, &count, &bufferList);
        n = status == kNoErr ? count : 0;
        if (status == kNoErr && n == 0) {
            // The decoder ended before the frame count it reported (an estimated length): the data ends
            // here, so the count is clamped to the frames actually delivered. A read that failed proves
            // nothing about the length and leaves it.
            int64_t at = 0;
            if (extAudioFileTell(audioFile, &at) == kNoErr && at < playEnd) {
                const int64_t end = std::max(at, playStart.load());
                if (playEnd == totalFrames)
                    totalFrames = end;
                playEnd = end;
            }
        }
    } else {
        n = 0;
    }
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

bool CAExtAudioFileRead::holdsNoDate() const
{
    return isBlankDate(metadataTag.getField(kMetaDate));
}

void CAExtAudioFileRead::readTags()
{
    metadataTag.clear();
    AudioFileId file = nullptr;
    InfoDictionary info;
    if (extAudioFileGetAudioFile(audioFile, &file) != kNoErr || audioFileGetInfoDictionary(file, &info) != kNoErr)
        return;
    auto value = [&](const char* key) -> std::string {
        const auto it = info.find(key);
        return it != info.end() ? it->second : std::string();
    };
    metadataTag.setField(kMetaTitle, wideFromUtf8(value("title")), true);
    metadataTag.setField(kMetaArtist, wideFromUtf8(value("artist")), true);
    metadataTag.setField(kMetaAlbum, wideFromUtf8(value("album")), true);
    metadataTag.setField(kMetaComment, wideFromUtf8(value("encoding application")), true);
    metadataTag.setField(kMetaGenre, wideFromUtf8(value("genre")), true);
    const std::pair<const char*, int> optional[] = {
        {"composer", kMetaComposer}, {"year", kMetaYear}, {"track number", kMetaTrack}};
    for (const auto& [key, field] : optional)
        if (const std::string text = value(key); !text.empty())
            metadataTag.setField(field, wideFromUtf8(text), true);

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
        importId3v2Tag(*id3v2);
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
            importId3v1Tag(id3v1);
    }

    if (holdsNoDate())
        if (const std::string recorded = value("recorded date"); !recorded.empty())
            metadataTag.setField(kMetaDate, wideFromUtf8(recorded), true);

    if (metadataTag.getField(kMetaArtworkPath).empty()) {
        const int64_t length = readAlbumArtwork(nullptr, 0);
        if (length > 0) {
            metadataTag.setField(kMetaArtworkPath, getPath(), false);
            artworkSize = length;
        }
    }
}

void CAExtAudioFileRead::importId3v2Tag(CID3v2Read& tag)
{
    std::vector<wchar_t> buffer(kTagBufferSize);
    using Getter = size_t (CID3v2Read::*)(wchar_t*, size_t);
    auto fetch = [&](Getter getter) -> size_t { return (tag.*getter)(buffer.data(), buffer.size()); };
    auto setIfEmpty = [&](int field, Getter getter) {
        if (metadataTag.getField(field).empty() && fetch(getter) > 0)
            metadataTag.setField(field, std::wstring(buffer.data()), true);
    };
    auto setIfPresent = [&](int field, Getter getter) {
        if (fetch(getter) > 0)
            metadataTag.setField(field, std::wstring(buffer.data()), true);
    };
    setIfEmpty(kMetaAlbum, &CID3v2Read::getAlbum);
    setIfEmpty(kMetaTitle, &CID3v2Read::getTitle);
    setIfEmpty(kMetaAlbumArtist, &CID3v2Read::getAlbumArtist);
    setIfEmpty(kMetaGenre, &CID3v2Read::getGenre);
    setIfEmpty(kMetaCompilation, &CID3v2Read::getCompilation);
    setIfEmpty(kMetaArtist, &CID3v2Read::getArtist);
    setIfEmpty(kMetaComment, &CID3v2Read::getEncoder);
    setIfEmpty(kMetaTrack, &CID3v2Read::getTrack);
    setIfEmpty(kMetaComposer, &CID3v2Read::getComposer);
    setIfEmpty(kMetaSortComposer, &CID3v2Read::getSortComposer);
    fetch(&CID3v2Read::getDate);
    metadataTag.setField(kMetaDate, std::wstring(buffer.data()), true);
    fetch(&CID3v2Read::getTime);
    metadataTag.setField(kMetaTime, std::wstring(buffer.data()), true);
    setIfPresent(kMetaDisc, &CID3v2Read::getDisc);
    setIfPresent(kMetaSortAlbum, &CID3v2Read::getSortAlbum);
    setIfPresent(kMetaSortTitle, &CID3v2Read::getSortTitle);
    setIfPresent(kMetaSortAlbumArtist, &CID3v2Read::getSortAlbumArtist);
    setIfPresent(kMetaSortArtist, &CID3v2Read::getSortArtist);
    setIfPresent(kMetaTrackGain, &CID3v2Read::getTrackGain);
    setIfPresent(kMetaTrackPeak, &CID3v2Read::getTrackPeak);
    setIfPresent(kMetaAlbumGain, &CID3v2Read::getAlbumGain);
    setIfPresent(kMetaAlbumPeak, &CID3v2Read::getAlbumPeak);
    if (auto* v23 = dynamic_cast<CID3v2_3Read*>(&tag)) {
        if (v23->getIsrc(buffer.data(), buffer.size()) > 0)
            metadataTag.setField(kMetaIsrc, std::wstring(buffer.data()), true);
        if (v23->getPublisher(buffer.data(), buffer.size()) > 0)
            metadataTag.setField(kMetaPublisher, std::wstring(buffer.data()), true);
    }
}

void CAExtAudioFileRead::importId3v1Tag(CID3v1FileRead& tag)
{
    char buffer[32];
    using Getter = size_t (CID3v1::*)(char*, size_t) const;
    const std::pair<int, Getter> fields[] = {{kMetaTitle, &CID3v1::getTitle},
                                             {kMetaArtist, &CID3v1::getArtist},
                                             {kMetaAlbum, &CID3v1::getAlbum},
                                             {kMetaGenre, &CID3v1::getGenre},
                                             {kMetaTrack, &CID3v1::getTrack}};
    for (const auto& [field, getter] : fields) {
        if (!metadataTag.getField(field).empty())
            continue;
        (tag.*getter)(buffer, sizeof buffer);
        metadataTag.setFieldFromText(field, buffer, true);
    }
    if (holdsNoDate()) {
        tag.getDate(buffer, sizeof buffer);
        metadataTag.setFieldFromText(kMetaDate, buffer, true);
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

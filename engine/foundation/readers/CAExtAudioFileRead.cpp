/*
 * Reads MP3, AAC and Apple Lossless files through the platform's audio file services. Opening
 * passes a file URL to the decoder, and the format queries then answer from the stored file
 * format. Tags are gathered from several sources in a fixed order, where a later source can
 * replace what an earlier one set. That pass also records whether the picture sits in the ID3v2
 * tag, and artwork reads rely on this flag to choose their source, so tags have to be read first.
 */
#include "engine/foundation/readers/CAExtAudioFileRead.h"

#include "engine/foundation/readers/ExtAudioFileTags.h"
#include "engine/foundation/tags/CID3v1FileRead.h"
#include "engine/foundation/tags/CID3v2Read.h"
#include "engine/foundation/util/TextHelpers.h"
#include "platform/audiofile/UrlAsset.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace audiofile;
using namespace extaudiotags;

CAExtAudioFileRead::CAExtAudioFileRead() = default;

CAExtAudioFileRead::~CAExtAudioFileRead() = default;

std::string CAExtAudioFileRead::fileUrl() const
{
    return fileUrlForPath(wideToUtf8String(getPath()));
}

AudioFileOpenResult CAExtAudioFileRead::open(const std::wstring& newPath)
{
    const CScopedCriticalSection guard(streamLock);
    // Takes the stream lock a second time, which works because the lock is recursive. The old file
    // is given up even if the new path is empty and the call fails.
    close();
    if (newPath.empty())
        return kOpenCannotOpen;
    return openDecoder(fileUrlForPath(wideToUtf8String(newPath)), newPath);
}

bool CAExtAudioFileRead::acceptFormat(const std::wstring&)
{
    // Judges the stored file format, not the path, so that format must be filled in before this is
    // called.
    return fileFormat.formatId == kFormatMpegLayer3 || fileFormat.formatId == kFormatMpeg4Aac ||
           fileFormat.formatId == kFormatAppleLossless;
}

void CAExtAudioFileRead::close()
{
    const CScopedCriticalSection guard(streamLock);
    releaseDecoder();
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

uint32_t CAExtAudioFileRead::getBitsPerSample()
{
    // A width stated by the file wins; compressed formats commonly state 0.
    if (fileFormat.bitsPerChannel != 0)
        return fileFormat.bitsPerChannel;
    if (fileFormat.formatId == kFormatAppleLossless) {
        // For Apple Lossless the format flags carry the source depth, so flag 3 means 24 bits. A
        // file without a flag is taken as 16.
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
    // Falls back to stereo while no channel count is known, so callers never size their planes for
    // 0 channels.
    return fileFormat.channelsPerFrame != 0 ? fileFormat.channelsPerFrame : 2;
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

void CAExtAudioFileRead::readTags()
{
    metadataTag.clear();
    AudioFileId file = nullptr;
    InfoDictionary info;
    // The order matters: the second call needs the file handle obtained by the first. If either
    // fails, the tags stay cleared.
    if (extAudioFileGetAudioFile(audioFile, &file) != kNoErr || audioFileGetInfoDictionary(file, &info) != kNoErr)
        return;
    importInfoDictionary(metadataTag, info);

    const std::vector<MetadataItem> items = urlAssetMetadata(fileUrl());
    // Items without a string value are skipped, and of several matches the last one stays.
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
        // A null buffer asks for the picture's size without copying it.
        const int64_t pictureSize = id3v2->getAttachedPicture(nullptr, 0);
        if (pictureSize != 0) {
            // The picture is embedded, so the artwork path is that of the audio file itself.
            metadataTag.setField(kMetaArtworkPath, getPath(), false);
            artworkSize = pictureSize;
            artworkInId3 = true;
        }
    } else {
        // The older tag is consulted just when no ID3v2 reader was created.
        CID3v1FileRead id3v1;
        if (id3v1.read(getPath()) == 0)
            importId3v1Tag(metadataTag, id3v1);
    }

    // Placed after the ID3 imports so that they cannot overwrite a date written here.
    importRecordedDate(metadataTag, info);

    // An empty path means no source has supplied artwork yet, so a picture found in the ID3v2 tag
    // takes precedence over this one.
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
        // A short buffer gets nothing rather than part of a picture: 50000 bytes into room for
        // 40000 returns 0. With a null buffer the size is returned whatever the limit.
        if (length > size)
            return 0;
        std::memcpy(buffer, data.data(), data.size());
    }
    return length;
}

int64_t CAExtAudioFileRead::readArtwork(void* buffer, int64_t size)
{
    if (artworkInId3) {
        // A separate tag reader is created for each call, and 0 is returned when that fails.
        std::unique_ptr<CID3v2Read> id3v2(createId3v2Read(getPath(), 0));
        return id3v2 != nullptr ? id3v2->getAttachedPicture(buffer, size) : 0;
    }
    return readAlbumArtwork(buffer, size);
}

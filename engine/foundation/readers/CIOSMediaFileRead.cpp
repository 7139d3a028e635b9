#include "engine/foundation/readers/CIOSMediaFileRead.h"

#include "engine/foundation/readers/ExtAudioFileTags.h"
#include "engine/foundation/tags/CID3v1FileRead.h"
#include "engine/foundation/tags/CID3v2Read.h"
#include "engine/foundation/util/PathHelpers.h"
#include "engine/foundation/util/TextHelpers.h"
#include "platform/audiofile/MediaAssetURL.h"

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

AudioFileOpenResult CIOSMediaFileRead::open(const std::wstring& newPath)
{
    const CScopedCriticalSection guard(streamLock);
    close();
    // Only the media library's own asset URLs are opened: any other text (a path, another scheme, a
    // concatenation) never reaches the platform.
    const std::string url = wideToUtf8String(newPath);
    std::string file;
    if (!audiofile::isAssetURL(url) || !audiofile::resolveAssetURL(url, file))
        return kOpenCannotOpen;
    tagFile = file;
    return openDecoder(url, newPath);
}

bool CIOSMediaFileRead::acceptFormat(const std::wstring& newPath)
{
    if (const char* name = compressedFormatName(fileFormat.formatId)) {
        formatName = name;
        return true;
    }
    if (fileFormat.formatId == kFormatLinearPcm) {
        formatName = linearPcmName(newPath);
        return true;
    }
    return false;
}

void CIOSMediaFileRead::close()
{
    const CScopedCriticalSection guard(streamLock);
    releaseDecoder();
    tagFile.clear();
    artworkInTag = false;
    publishStream();
}

const char* CIOSMediaFileRead::getFormatName()
{
    return formatName;
}

uint32_t CIOSMediaFileRead::getBitsPerSample()
{
    return sourceBitDepth(fileFormat);
}

uint32_t CIOSMediaFileRead::getChannelCount()
{
    return fileFormat.channelsPerFrame != 0 ? (fileFormat.channelsPerFrame & 0xFFFFu) : 2;
}

int64_t CIOSMediaFileRead::readArtwork(void* buffer, int64_t size)
{
    if (artworkInTag) {
        std::unique_ptr<CID3v2Read> id3v2(createId3v2Read(wideFromUtf8(tagFile), 0));
        return id3v2 != nullptr ? id3v2->getAttachedPicture(buffer, size) : 0;
    }
    return copyAlbumArtwork(audioFile, buffer, size);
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

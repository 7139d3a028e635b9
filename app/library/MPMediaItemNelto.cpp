#include "app/library/MPMediaItemNelto.h"

#include "platform/audiofile/ExtAudioFile.h"
#include "platform/audiofile/UrlAsset.h"
#include "platform/foundation/Bundle.h"

#include <cmath>
#include <limits>

using namespace audiofile;

namespace MPMediaItemNelto
{

namespace
{

// The stream description of the item's first audio track, read from its asset now.
std::optional<StreamDescription> streamDescription(const MPMediaItem& item)
{
    const std::optional<std::string> url = item.assetURL();
    if (!url)
        return std::nullopt;
    const std::vector<AssetTrack> audio = tracksWithMediaType(urlAssetTracks(*url), kMediaTypeAudio);
    if (audio.empty() || audio.front().formatDescriptions.empty())
        return std::nullopt;
    return audio.front().formatDescriptions.front();
}

// The extension of a URL's path (the query and fragment left out).
std::string urlPathExtension(const std::string& url)
{
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

bool isAbsentOrEmpty(const std::optional<std::string>& text)
{
    return !text || text->empty();
}

std::optional<std::string> textProperty(const MPMediaItem& item, const char* key)
{
    const MPMediaPropertyValue value = item.valueForProperty(key);
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    return std::nullopt;
}

// The cloud-item property: absent, or its value.
std::optional<bool> cloudItem(const MPMediaItem& item)
{
    const MPMediaPropertyValue value = item.valueForProperty(MPMediaItemPropertyIsCloudItem);
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag;
    return std::nullopt;
}

} // namespace

std::string _localizableString_VariousArtists()
{
    return platform::Bundle::mainBundle().localizedString("Various Artists");
}

std::string _localizableString_UnknownAlbum()
{
    return platform::Bundle::mainBundle().localizedString("Unknown Album");
}

std::string _localizableString_UnknownArtist()
{
    return platform::Bundle::mainBundle().localizedString("Unknown Artist");
}

std::string _localizableString_UnknownFormat()
{
    return platform::Bundle::mainBundle().localizedString("Unknown");
}

bool canCopyToDocumentsFolder(const MPMediaItem& item)
{
    const std::optional<bool> cloud = cloudItem(item);
    return !cloud || !*cloud;
}

bool isExportable(const MPMediaItem& item)
{
    const MPMediaPropertyValue type = item.valueForProperty(MPMediaItemPropertyMediaType);
    const uint64_t mediaType = std::holds_alternative<uint64_t>(type) ? std::get<uint64_t>(type) : 0;
    return !cloudItem(item).value_or(false) && mediaType < 256 && item.assetURL().has_value();
}

std::string validatedTitle(const MPMediaItem& item)
{
    return item.title().value_or("");
}

std::string validatedAlbumTitle(const MPMediaItem& item)
{
    const auto album = item.albumTitle();
    return isAbsentOrEmpty(album) ? _localizableString_UnknownAlbum() : *album;
}

std::string validatedArtist(const MPMediaItem& item)
{
    const auto artist = item.artist();
    return isAbsentOrEmpty(artist) ? _localizableString_UnknownArtist() : *artist;
}

std::string validatedAlbumArtist(const MPMediaItem& item)
{
    std::string result = item.albumArtist().value_or("");
    if (result.empty())
        result = item.isCompilation() ? _localizableString_VariousArtists() : validatedArtist(item);
    return result.empty() ? _localizableString_UnknownArtist() : result;
}

std::string format(const MPMediaItem& item)
{
    const auto description = streamDescription(item);
    if (!description)
        return _localizableString_UnknownFormat();
    if (const char* name = compressedFormatName(description->formatId))
        return name;
    if (description->formatId != kFormatLinearPcm)
        return _localizableString_UnknownFormat();
    const std::string extension = urlPathExtension(item.assetURL().value_or(""));
    if (extension.find("wav") != std::string::npos || extension.find("bwf") != std::string::npos)
        return "WAV";
    if (extension.find("aif") != std::string::npos)
        return "AIFF";
    return "WAV";
}

uint32_t sampleRate(const MPMediaItem& item)
{
    const auto description = streamDescription(item);
    if (!description || !(description->sampleRate > 0.0))
        return 0;
    return description->sampleRate >= 4294967295.0 ? std::numeric_limits<uint32_t>::max()
                                                   : static_cast<uint32_t>(description->sampleRate);
}

uint32_t bitDepth(const MPMediaItem& item)
{
    const auto description = streamDescription(item);
    if (!description)
        return 0;
    return sourceBitDepth(*description);
}

bool isLossless(const MPMediaItem& item)
{
    const auto description = streamDescription(item);
    return description && (description->formatId == kFormatAppleLossless || description->formatId == kFormatLinearPcm ||
                           description->formatId == kFormatFlac);
}

float bitRate(const MPMediaItem& item)
{
    // Every path ends in a finite rate that an unsigned 32-bit integer holds.
    auto bounded = [](double rate) -> float {
        if (!std::isfinite(rate) || rate <= 0.0)
            return 0.0f;
        return static_cast<float>(std::min(rate, 4294967295.0));
    };
    const std::optional<std::string> url = item.assetURL();
    if (!url)
        return 0.0f;
    const std::vector<AssetTrack> audio = tracksWithMediaType(urlAssetTracks(*url), kMediaTypeAudio);
    const float estimate = audio.empty() ? 0.0f : bounded(audio.front().estimatedDataRate);
    if (estimate > 0.0f)
        return estimate;

    ExtAudioFileRef file = nullptr;
    AudioFileId audioFile = nullptr;
    if (extAudioFileOpenUrl(*url, &file) != kNoErr)
        return estimate;
    float result = estimate;
    uint32_t nominal = 0;
    if (extAudioFileGetAudioFile(file, &audioFile) == kNoErr && audioFileGetBitRate(audioFile, &nominal) == kNoErr) {
        if (nominal != 0) {
            result = static_cast<float>(nominal);
        } else {
            result = 0.0f;
            int64_t frames = 0;
            uint64_t bytes = 0;
            StreamDescription description;
            if (extAudioFileGetFileLengthFrames(file, &frames) == kNoErr &&
                audioFileGetAudioDataByteCount(audioFile, &bytes) == kNoErr && frames > 0 &&
                extAudioFileGetFileDataFormat(file, &description) == kNoErr) {
                // A length of 0 frames or an unusable rate gives no rate rather than a division by zero.
                const double rate = std::isfinite(description.sampleRate) && description.sampleRate > 0.0
                                        ? std::floor(std::min(description.sampleRate, 2147483647.0))
                                        : 0.0;
                const double product = static_cast<double>(bytes) * rate * 8.0;
                result = bounded(static_cast<float>(product) / static_cast<float>(frames));
            }
        }
    }
    extAudioFileDispose(file);
    return result;
}

int64_t year(const MPMediaItem& item)
{
    const MPMediaPropertyValue value = item.valueForProperty(MPMediaItemPropertyYear);
    if (const auto* i = std::get_if<int64_t>(&value))
        return *i;
    if (const auto* u = std::get_if<uint64_t>(&value))
        return static_cast<int64_t>(std::min<uint64_t>(*u, std::numeric_limits<int64_t>::max()));
    if (const auto* d = std::get_if<double>(&value))
        return std::isfinite(*d) && std::fabs(*d) < 9.2e18 ? static_cast<int64_t>(*d) : 0;
    return 0;
}

std::optional<std::string> sortTitle(const MPMediaItem& item)
{
    return textProperty(item, MPMediaItemPropertySortTitle);
}

std::optional<std::string> sortArtist(const MPMediaItem& item)
{
    return textProperty(item, MPMediaItemPropertySortArtist);
}

std::optional<std::string> sortAlbumTitle(const MPMediaItem& item)
{
    return textProperty(item, MPMediaItemPropertySortAlbumTitle);
}

std::optional<std::string> sortAlbumArtist(const MPMediaItem& item)
{
    return textProperty(item, MPMediaItemPropertySortAlbumArtist);
}

std::optional<std::string> sortComposer(const MPMediaItem& item)
{
    return textProperty(item, MPMediaItemPropertySortComposer);
}

} // namespace MPMediaItemNelto

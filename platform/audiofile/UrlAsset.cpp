#include "audiofile/UrlAsset.h"

#include "audiofile/FfmpegInput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cstring>

namespace audiofile
{

const char* const kMetadataKeySpaceiTunes = "itsk";
const char* const kMetadataiTunesKeyDiscCompilation = "cpil";
const char* const kMetadataiTunesKeyAlbumArtist = "aART";

namespace
{

bool isMp4Family(const AVFormatContext* context)
{
    return context->iformat != nullptr && std::strstr(context->iformat->name, "mp4") != nullptr;
}

} // namespace

std::vector<MetadataItem> urlAssetMetadata(const std::string& url)
{
    std::vector<MetadataItem> items;
    std::string path;
    if (!pathFromFileUrl(url, path))
        return items;
    AVFormatContext* context = openLocalInput(path);
    if (context == nullptr)
        return items;
    // FFmpeg names the iTunes atoms by their meaning; map them back to the iTunes keys.
    if (isMp4Family(context)) {
        const AVDictionaryEntry* entry = nullptr;
        while ((entry = av_dict_get(context->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
            const std::string key = entry->key;
            if (key == "compilation" || key == "cpil")
                items.push_back(
                    {kMetadataKeySpaceiTunes, kMetadataiTunesKeyDiscCompilation, std::string(entry->value)});
            else if (key == "album_artist" || key == "aART")
                items.push_back({kMetadataKeySpaceiTunes, kMetadataiTunesKeyAlbumArtist, std::string(entry->value)});
        }
    }
    avformat_close_input(&context);
    return items;
}

std::vector<MetadataItem> metadataItemsFromArray(const std::vector<MetadataItem>& items, const std::string& key,
                                                 const std::string& keySpace)
{
    std::vector<MetadataItem> found;
    for (const MetadataItem& item : items)
        if (item.key == key && item.keySpace == keySpace)
            found.push_back(item);
    return found;
}

} // namespace audiofile

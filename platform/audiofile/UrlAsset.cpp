/*
 * Reads tags, attached pictures and tracks from a local media file, and filters the resulting
 * lists. Each of the three file readers hands a lambda to readLocalInput, which resolves the URL,
 * opens the demuxer, runs the lambda and closes the input again. No state is kept between calls,
 * so asking for tags and then for tracks opens the file twice. The results hold copies and stay
 * valid after the close; the two filters work on such lists without touching the file.
 */
#include "platform/audiofile/UrlAsset.h"

#include "platform/audiofile/FfmpegInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cstring>

namespace audiofile
{

const char* const kMetadataKeySpaceiTunes = "itsk";
const char* const kMetadataiTunesKeyDiscCompilation = "cpil";
const char* const kMetadataiTunesKeyAlbumArtist = "aART";
const char* const kMetadataKeySpaceID3 = "org.id3";
const char* const kMediaTypeAudio = "soun";
const char* const kMediaTypeVideo = "vide";

namespace
{

// FFmpeg gives this demuxer a comma-separated list of names (mov,mp4,m4a and so on), hence a
// substring search rather than an equality test.
bool isMp4Family(const AVFormatContext* context)
{
    return context->iformat != nullptr && std::strstr(context->iformat->name, "mp4") != nullptr;
}

// Opens the local file of a URL, runs read on it and closes it; the result is empty when it cannot be opened.
template <class Result, class Read> Result readLocalInput(const std::string& url, Read read)
{
    Result result;
    std::string path;
    if (!pathFromFileUrl(url, path))
        return result;
    AVFormatContext* context = openLocalInput(path);
    if (context == nullptr)
        return result;
    // An early return inside the lambda only ends this call, so the close below still runs. The
    // lambda must copy what it keeps, because the context's memory goes with the close.
    read(context, result);
    avformat_close_input(&context);
    return result;
}

} // namespace

// An empty result does not tell an unreadable file from another container or from an MP4 file
// without these two tags.
std::vector<MetadataItem> urlAssetMetadata(const std::string& url)
{
    return readLocalInput<std::vector<MetadataItem>>(url, [](AVFormatContext* context, auto& items) {
        // FFmpeg names the iTunes atoms by their meaning; map them back to the iTunes keys.
        if (!isMp4Family(context))
            return;
        const AVDictionaryEntry* entry = nullptr;
        // Passing the previous entry back resumes the search after it; null starts the walk and
        // also ends it.
        while ((entry = av_dict_get(context->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
            const std::string key = entry->key;
            if (key == "compilation" || key == "cpil")
                items.push_back(
                    {kMetadataKeySpaceiTunes, kMetadataiTunesKeyDiscCompilation, std::string(entry->value)});
            else if (key == "album_artist" || key == "aART")
                items.push_back({kMetadataKeySpaceiTunes, kMetadataiTunesKeyAlbumArtist, std::string(entry->value)});
        }
    });
}

std::vector<ArtworkItem> urlAssetArtwork(const std::string& url, size_t maxBytes)
{
    return readLocalInput<std::vector<ArtworkItem>>(url, [maxBytes](AVFormatContext* context, auto& items) {
        // The key space follows the container's tag format: ID3 in MP3 and AIFF files, iTunes atoms in MP4 files.
        const char* name = context->iformat != nullptr ? context->iformat->name : "";
        std::string keySpace;
        if (isMp4Family(context))
            keySpace = kMetadataKeySpaceiTunes;
        else if (std::strcmp(name, "mp3") == 0 || std::strcmp(name, "aiff") == 0)
            keySpace = kMetadataKeySpaceID3;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVStream* stream = context->streams[i];
            // FFmpeg presents cover art as a stream with this flag and keeps the whole picture in
            // attached_pic, so no packets have to be read.
            if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
                continue;
            const AVPacket& picture = stream->attached_pic;
            // The signed size is known to be positive before the cast to size_t. A picture of
            // exactly maxBytes is still accepted.
            if (picture.data == nullptr || picture.size <= 0 || static_cast<size_t>(picture.size) > maxBytes)
                continue;
            items.push_back({keySpace, std::vector<uint8_t>(picture.data, picture.data + picture.size)});
        }
    });
}

std::vector<MetadataItem> metadataItemsFromArray(const std::vector<MetadataItem>& items, const std::string& key,
                                                 const std::string& keySpace)
{
    std::vector<MetadataItem> found;
    // Both fields must match, since the same key text may mean something else in another key
    // space.
    for (const MetadataItem& item : items)
        if (item.key == key && item.keySpace == keySpace)
            found.push_back(item);
    return found;
}

std::vector<AssetTrack> urlAssetTracks(const std::string& url)
{
    return readLocalInput<std::vector<AssetTrack>>(url, [](AVFormatContext* context, auto& tracks) {
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVStream* stream = context->streams[i];
            const AVCodecParameters* par = stream->codecpar;
            // Cover art carries a video codec type, so without this skip a song with a cover would
            // seem to have a video track.
            if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
                continue;
            AssetTrack track;
            if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
                track.mediaType = kMediaTypeAudio;
                // With the rate or channel count unknown, the track is still listed but has no
                // format description, so callers must check for an empty list.
                if (par->sample_rate > 0 && par->ch_layout.nb_channels > 0)
                    track.formatDescriptions.push_back(
                        describeAudioStream(par, par->sample_rate, static_cast<unsigned>(par->ch_layout.nb_channels),
                                            par->bits_per_raw_sample));
            } else if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
                track.mediaType = kMediaTypeVideo;
            }
            // A negative bit rate becomes 0, the value for unknown. A float holds whole numbers
            // exactly only up to 16777216, so higher rates may be rounded.
            track.estimatedDataRate = static_cast<float>(std::max<int64_t>(par->bit_rate, 0));
            tracks.push_back(std::move(track));
        }
    });
}

// The matches are copies in their original order, and the list is empty when no track has this
// type.
std::vector<AssetTrack> tracksWithMediaType(const std::vector<AssetTrack>& tracks, const std::string& mediaType)
{
    std::vector<AssetTrack> found;
    for (const AssetTrack& track : tracks)
        if (track.mediaType == mediaType)
            found.push_back(track);
    return found;
}

} // namespace audiofile

#include "platform/mediaplayer/MediaFileProbe.h"

#include "platform/audiofile/FfmpegInput.h"
#include "platform/mediaplayer/MediaLibraryContents.h"
#include "platform/mediaplayer/MediaText.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>

namespace mediaplayer
{

namespace
{

// The first non-empty value among the keys (FFmpeg's own names first, then the raw frame and comment names
// its demuxers leave as they are), format tags before stream tags.
std::optional<std::string> tag(const AVFormatContext* format, const AVStream* stream,
                               std::initializer_list<const char*> keys)
{
    for (const AVDictionary* dict :
         {static_cast<const AVDictionary*>(format->metadata), static_cast<const AVDictionary*>(stream->metadata)})
        for (const char* key : keys)
            if (const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0); e != nullptr && e->value[0] != 0)
                return validUtf8(e->value);
    return std::nullopt;
}

// The leading number of "3", "3/12" or " 03 of 12"; 0 without one.
uint64_t leadingNumber(const std::optional<std::string>& text)
{
    if (!text)
        return 0;
    size_t i = 0;
    while (i < text->size() && std::isspace(static_cast<unsigned char>((*text)[i])))
        ++i;
    uint64_t n = 0;
    size_t digits = 0;
    for (; i < text->size() && std::isdigit(static_cast<unsigned char>((*text)[i])) && digits < 9; ++i, ++digits)
        n = n * 10 + static_cast<uint64_t>((*text)[i] - '0');
    return n;
}

bool truthy(const std::optional<std::string>& text)
{
    if (!text)
        return false;
    const std::string& t = *text;
    return t == "1" || t == "true" || t == "TRUE" || t == "True" || t == "yes" || t == "YES";
}

} // namespace

bool probeMediaFile(const std::filesystem::path& file, MediaItemRecord& record)
{
    AVFormatContext* format = audiofile::openLocalInput(file.string());
    if (format == nullptr)
        return false;
    const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio < 0) {
        avformat_close_input(&format);
        return false;
    }
    const AVStream* stream = format->streams[audio];
    const AVCodecParameters* par = stream->codecpar;
    const int channels = par->ch_layout.nb_channels;
    if (par->sample_rate <= 0 || channels <= 0) {
        avformat_close_input(&format);
        return false;
    }
    const audiofile::StreamDescription description = audiofile::describeAudioStream(
        par, par->sample_rate, static_cast<unsigned>(channels), par->bits_per_raw_sample);
    record.formatId = description.formatId;
    record.sampleRate = static_cast<uint32_t>(par->sample_rate);
    record.channels = static_cast<uint32_t>(channels);
    record.bitsPerSample = static_cast<uint32_t>(
        std::max({par->bits_per_raw_sample,
                  description.formatId == audiofile::kFormatLinearPcm ? par->bits_per_coded_sample : 0, 0}));

    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        record.playbackDuration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        record.playbackDuration = static_cast<double>(format->duration) / AV_TIME_BASE;
    else
        record.playbackDuration = 0.0;

    record.mediaType = MPMediaTypeMusic;
    record.artworkBytes = 0;
    record.artworkWidth = record.artworkHeight = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if ((s->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
            if (record.artworkBytes == 0 && s->attached_pic.size > 0) {
                record.artworkBytes = s->attached_pic.size;
                record.artworkWidth = std::max(s->codecpar->width, 0);
                record.artworkHeight = std::max(s->codecpar->height, 0);
            }
        } else if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            record.mediaType = MPMediaTypeMovie; // a film with sound is not a song
        }
    }

    record.title = tag(format, stream, {"title"});
    record.artist = tag(format, stream, {"artist"});
    record.albumArtist = tag(format, stream, {"album_artist", "ALBUMARTIST", "album artist"});
    record.albumTitle = tag(format, stream, {"album"});
    record.composer = tag(format, stream, {"composer"});
    record.genre = tag(format, stream, {"genre"});
    record.sortTitle = tag(format, stream, {"sort_name", "title-sort", "TITLESORT", "TSOT"});
    record.sortArtist = tag(format, stream, {"sort_artist", "artist-sort", "ARTISTSORT", "TSOP"});
    record.sortAlbumTitle = tag(format, stream, {"sort_album", "album-sort", "ALBUMSORT", "TSOA"});
    record.sortAlbumArtist = tag(format, stream, {"sort_album_artist", "ALBUMARTISTSORT", "TSO2"});
    record.sortComposer = tag(format, stream, {"sort_composer", "COMPOSERSORT", "TSOC"});
    record.albumTrackNumber = leadingNumber(tag(format, stream, {"track"}));
    record.discNumber = leadingNumber(tag(format, stream, {"disc"}));
    record.compilation = truthy(tag(format, stream, {"compilation", "TCMP", "cpil"}));
    record.year = MPMediaPropertyValue();
    if (const auto date = tag(format, stream, {"date", "year", "TYER", "TDRC"})) {
        const std::string& d = *date;
        const bool numeric = d.size() >= 4 && std::all_of(d.begin(), d.begin() + 4, [](char c) {
                                 return std::isdigit(static_cast<unsigned char>(c));
                             });
        if (numeric)
            record.year = static_cast<int64_t>(std::atoi(d.substr(0, 4).c_str()));
        else
            record.year = d;
    }
    if (!record.title)
        record.title = validUtf8(file.stem().string());
    avformat_close_input(&format);
    return true;
}

} // namespace mediaplayer

#include "audiofile/FfmpegInput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <mutex>

namespace audiofile
{

namespace
{

// The containers the platform's audio file services open; anything else (playlists, concatenation
// scripts, images) is refused before it can name other resources.
constexpr const char* kDemuxers = "mp3,mov,mp4,m4a,3gp,3g2,mj2,aac,wav,aiff,caf,flac";

// No single FFmpeg allocation may exceed this. Audio files need far less (the largest are sample tables and
// cover art), while a damaged header can otherwise make a demuxer ask for hundreds of megabytes.
constexpr size_t kMaxSingleAllocation = 128u << 20;

void setUpOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_FATAL);
        av_max_alloc(kMaxSingleAllocation);
    });
}

} // namespace

bool pathFromFileUrl(const std::string& url, std::string& path)
{
    static const std::string scheme = "file:";
    if (url.compare(0, scheme.size(), scheme) != 0 || url.size() == scheme.size())
        return false;
    path = url.substr(scheme.size());
    return true;
}

AVFormatContext* openLocalInput(const std::string& path)
{
    setUpOnce();
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr)
        return nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kDemuxers, 0);
    // The "file:" prefix keeps a path containing ':' from being read as another protocol.
    const std::string fileUrl = "file:" + path;
    const int opened = avformat_open_input(&context, fileUrl.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr; // avformat_open_input frees the context on failure
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        return nullptr;
    }
    return context;
}

} // namespace audiofile

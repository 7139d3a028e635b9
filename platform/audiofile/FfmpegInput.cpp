#include "platform/audiofile/FfmpegInput.h"

#include "platform/audiofile/MediaAssetURL.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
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

uint32_t formatIdForCodec(AVCodecID codec)
{
    switch (codec) {
    case AV_CODEC_ID_MP3:
        return kFormatMpegLayer3;
    case AV_CODEC_ID_AAC:
        return kFormatMpeg4Aac;
    case AV_CODEC_ID_ALAC:
        return kFormatAppleLossless;
    case AV_CODEC_ID_FLAC:
        return kFormatFlac;
    default:
        break;
    }
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    if (descriptor != nullptr && descriptor->name != nullptr && std::strncmp(descriptor->name, "pcm_", 4) == 0)
        return kFormatLinearPcm;
    return 0;
}

} // namespace

bool pathFromFileUrl(const std::string& url, std::string& path)
{
    static const std::string scheme = "file:";
    if (isAssetURL(url))
        return resolveAssetURL(url, path);
    if (url.compare(0, scheme.size(), scheme) != 0 || url.size() == scheme.size())
        return false;
    path = url.substr(scheme.size());
    return true;
}

AVFormatContext* openLocalInput(const std::string& path, const AVInputFormat* format)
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
    const int opened = avformat_open_input(&context, fileUrl.c_str(), format, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr; // avformat_open_input frees the context on failure
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        return nullptr;
    }
    return context;
}

StreamDescription describeAudioStream(const AVCodecParameters* par, int sampleRate, unsigned channels,
                                      int bitsPerRawSample)
{
    StreamDescription description;
    description.sampleRate = sampleRate;
    description.formatId = formatIdForCodec(par->codec_id);
    description.channelsPerFrame = channels;
    description.framesPerPacket = static_cast<uint32_t>(std::max(par->frame_size, 0));
    if (description.formatId == kFormatAppleLossless || description.formatId == kFormatFlac) {
        // The lossless formats name their source depth in the flags, not in the bits per channel.
        switch (bitsPerRawSample) {
        case 16:
            description.formatFlags = kAlacFlag16BitSource;
            break;
        case 20:
            description.formatFlags = kAlacFlag20BitSource;
            break;
        case 24:
            description.formatFlags = kAlacFlag24BitSource;
            break;
        case 32:
            description.formatFlags = kAlacFlag32BitSource;
            break;
        default:
            break;
        }
    } else if (description.formatId == kFormatLinearPcm) {
        const int bits = par->bits_per_coded_sample;
        description.bitsPerChannel = static_cast<uint32_t>(std::max(bits, 0));
        const bool isFloat = par->codec_id == AV_CODEC_ID_PCM_F32LE || par->codec_id == AV_CODEC_ID_PCM_F64LE ||
                             par->codec_id == AV_CODEC_ID_PCM_F32BE || par->codec_id == AV_CODEC_ID_PCM_F64BE;
        description.formatFlags = isFloat ? kFlagIsFloat | kFlagIsPacked : kFlagIsSignedInteger | kFlagIsPacked;
        description.bytesPerFrame = description.bytesPerPacket = channels * ((description.bitsPerChannel + 7) / 8);
        description.framesPerPacket = 1;
    }
    return description;
}

} // namespace audiofile

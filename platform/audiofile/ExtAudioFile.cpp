#include "platform/audiofile/ExtAudioFile.h"

#include "platform/audiofile/FfmpegInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audiofile
{

namespace
{

// What the first MPEG audio frame's Xing/Info header says about the stream.
struct MpegEncoderHeader {
    bool found = false;    // a Xing or Info header with a frame count
    bool variable = false; // "Xing" (variable bit rate) rather than "Info"
    int64_t frames = 0;    // audio frames after the header frame
    int64_t samplesPerFrame = 0;
    int64_t startPad = 0; // encoder delay (LAME tag)
    int64_t endPad = 0;   // padding at the end (LAME tag)
};

uint32_t bigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Bytes of an ID3v2 tag at the start of the data (header, footer included), 0 without one.
int64_t id3v2Size(const uint8_t* p, size_t n)
{
    if (n < 10 || std::memcmp(p, "ID3", 3) != 0 || ((p[6] | p[7] | p[8] | p[9]) & 0x80) != 0)
        return 0;
    const int64_t size = (int64_t(p[6]) << 21) | (int64_t(p[7]) << 14) | (int64_t(p[8]) << 7) | int64_t(p[9]);
    return 10 + size + ((p[5] & 0x10) != 0 ? 10 : 0);
}

// Reads the encoder header of an MPEG layer III file the way the demuxer does: the first frame after the
// ID3v2 tags, its Xing/Info header and the LAME tag's delay and padding.
MpegEncoderHeader readMpegEncoderHeader(const std::string& path, int64_t& audioStart)
{
    MpegEncoderHeader header;
    audioStart = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return header;
    uint8_t id3[10];
    for (;;) {
        in.seekg(audioStart);
        if (!in.read(reinterpret_cast<char*>(id3), 10))
            return header;
        const int64_t size = id3v2Size(id3, 10);
        if (size == 0)
            break;
        audioStart += size;
    }
    // Look for the first frame header within a bounded window.
    constexpr size_t kWindow = 64 * 1024;
    std::vector<uint8_t> buffer(kWindow);
    in.clear();
    in.seekg(audioStart);
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    const size_t n = static_cast<size_t>(in.gcount());
    for (size_t i = 0; i + 4 <= n; ++i) {
        const uint8_t* p = buffer.data() + i;
        if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
            continue;
        const int version = (p[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const int layer = (p[1] >> 1) & 3;   // 1 layer III
        const int bitrateIndex = p[2] >> 4;
        const int rateIndex = (p[2] >> 2) & 3;
        if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
            continue;
        audioStart += static_cast<int64_t>(i);
        const bool mono = (p[3] >> 6) == 3;
        const size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const size_t tag = i + 4 + sideInfo;
        header.samplesPerFrame = version == 3 ? 1152 : 576;
        if (tag + 8 > n)
            return header;
        const uint8_t* x = buffer.data() + tag;
        const bool xing = std::memcmp(x, "Xing", 4) == 0;
        if (!xing && std::memcmp(x, "Info", 4) != 0)
            return header;
        const uint32_t flags = bigEndian32(x + 4);
        size_t at = tag + 8;
        if ((flags & 1) == 0 || at + 4 > n)
            return header;
        header.frames = bigEndian32(buffer.data() + at);
        at += 4;
        if (flags & 2)
            at += 4;
        if (flags & 4)
            at += 100;
        if (flags & 8)
            at += 4;
        header.found = header.frames > 0;
        header.variable = xing;
        // LAME tag: 9 bytes of encoder version, 12 further bytes, then 12 bits of delay and 12 of padding.
        if (at + 24 <= n) {
            const uint8_t* lame = buffer.data() + at;
            if (std::memcmp(lame, "LAME", 4) == 0 || std::memcmp(lame, "Lavf", 4) == 0 ||
                std::memcmp(lame, "Lavc", 4) == 0) {
                const uint32_t v = (uint32_t(lame[21]) << 16) | (uint32_t(lame[22]) << 8) | lame[23];
                header.startPad = v >> 12;
                header.endPad = v & 0xFFF;
            }
        }
        return header;
    }
    return header;
}

int64_t fileSizeOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<int64_t>(in.tellg()) : 0;
}

bool hasId3v1Trailer(const std::string& path, int64_t size)
{
    if (size < 128)
        return false;
    std::ifstream in(path, std::ios::binary);
    char tag[3] = {};
    in.seekg(size - 128);
    return in.read(tag, 3) && std::memcmp(tag, "TAG", 3) == 0;
}

// True when every packet of the stream but the last lasts one frame of `frameSamples` samples by its
// timestamps. An AAC packet always decodes to one whole frame, so only then do the timestamps say where each
// packet's samples stand in the decoded output (a file joined by copying packets can carry shorter packets
// inside).
bool packetsLastOneFrame(AVStream* stream, int64_t frameSamples, int rate)
{
    const int entries = avformat_index_get_entries_count(stream);
    const int64_t step = av_rescale_q(frameSamples, AVRational{1, rate}, stream->time_base);
    for (int i = 0; i + 1 < entries; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        const AVIndexEntry* next = avformat_index_get_entry(stream, i + 1);
        if (entry == nullptr || next == nullptr || next->timestamp - entry->timestamp != step)
            return false;
    }
    return entries > 0;
}

} // namespace

class AudioFile
{
public:
    uint32_t bitRate = 0;
    uint64_t dataBytes = 0;
    InfoDictionary info;
    std::vector<uint8_t> artwork;
    bool hasArtwork = false;
};

class ExtAudioFile
{
public:
    ~ExtAudioFile()
    {
        closeDecoder();
        if (heldFile >= 0)
            ::close(heldFile);
    }

    bool open(const std::string& newPath);
    // Opens the file and keeps it open while the handle lives (heldFile, heldPath); false when it cannot be opened
    // or is no regular file.
    bool holdFile();
    bool openDecoder();
    void closeDecoder();
    // Closes and opens the decoder again: the next frame is the first one.
    bool restartDecoder();
    // Decodes the next frame into the pending planes; false at the end of the data.
    bool decodeMore();
    // The output frame of a decoded frame's first sample, from its timestamp; AV_NOPTS_VALUE when unknown.
    int64_t outputFrameOf(int64_t timestamp) const;
    // Learns how frame timestamps map to output frames from the first two frames of a fresh decoder, which
    // stay pending for the first read.
    bool measureTimestampBase();
    enum class Jump { Landed, NotTried, Failed };
    // Jumps to a packet shortly before the target by timestamp and decodes forward to it. NotTried: the file
    // does not jump there and the decoder is untouched; Failed: the decoder stands anywhere and must restart.
    Jump seekByTimestamp(int64_t target);
    // Delivers up to `frames` frames into dst (null: discard); the count delivered.
    int64_t deliver(int32_t* const* dst, unsigned dstChannels, int64_t frames);

    std::string path;
    // The file stays open while the handle lives, and a restart of the decoder opens it again through this
    // descriptor's name with the demuxer found at the first open: it reads the file that was opened, also when
    // that file was deleted since (its data stays readable while it is open) or replaced under its name. Where
    // the process's descriptors have no names the restart opens the path.
    int heldFile = -1;
    std::string heldPath;
    const AVInputFormat* demuxer = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    bool inputDone = false;   // the demuxer is exhausted and the decoder flushed
    bool decoderDone = false; // the decoder gave its last frame
    bool inputFailed = false; // reading the file failed (an I/O error): what follows could not be read

    StreamDescription fileFormat;
    int64_t lengthFrames = 0;
    bool exactLength = false; // deliver no frame beyond lengthFrames
    // Frames decoded before a seek target after a jump, so that the decoder's state (overlap of the previous
    // frame, bit reservoir) is that of a decode from the start when the target comes out; -1: never jump.
    int64_t jumpPreRoll = -1;
    int64_t timestampBase = AV_NOPTS_VALUE; // timestamp (in output frames) of output frame 0
    bool clientSet = false;
    unsigned channels = 0;

    std::vector<std::vector<int32_t>> pending; // decoded, not yet delivered
    int64_t pendingStart = 0;
    int64_t pendingCount = 0;
    int64_t position = 0;                        // frame of the next delivery
    int64_t lastFrameTimestamp = AV_NOPTS_VALUE; // the last decoded frame's timestamp, in output frames

    AudioFile audioFile;
};

bool ExtAudioFile::openDecoder()
{
    format = demuxer == nullptr ? openLocalInput(path) : openLocalInput(heldPath, demuxer);
    if (format == nullptr)
        return false;
    const AVCodec* decoder = nullptr;
    streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || decoder == nullptr)
        return false;
    AVStream* stream = format->streams[streamIndex];
    codec = avcodec_alloc_context3(decoder);
    if (codec == nullptr || avcodec_parameters_to_context(codec, stream->codecpar) < 0)
        return false;
    codec->pkt_timebase = stream->time_base;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "threads", "1", 0);
    const int opened = avcodec_open2(codec, decoder, &options);
    av_dict_free(&options);
    if (opened < 0)
        return false;
    channels = static_cast<unsigned>(codec->ch_layout.nb_channels);
    if (channels == 0 || codec->sample_rate <= 0)
        return false;
    if (swr_alloc_set_opts2(&resampler, &codec->ch_layout, AV_SAMPLE_FMT_S32P, codec->sample_rate, &codec->ch_layout,
                            codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0)
        return false;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (packet == nullptr || frame == nullptr)
        return false;
    pending.assign(channels, {});
    pendingStart = pendingCount = 0;
    position = 0;
    inputDone = decoderDone = inputFailed = false;
    return true;
}

void ExtAudioFile::closeDecoder()
{
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    if (format != nullptr)
        avformat_close_input(&format);
    streamIndex = -1;
}

bool ExtAudioFile::holdFile()
{
    if (heldFile >= 0)
        ::close(heldFile); // a handle opened again holds only its newest file
    // Not blocking: a FIFO is refused rather than waited on.
    heldFile = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {
    };
    if (heldFile < 0 || ::fstat(heldFile, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const std::string name = "/proc/self/fd/" + std::to_string(heldFile);
    heldPath = ::access(name.c_str(), R_OK) == 0 ? name : path;
    return true;
}

bool ExtAudioFile::open(const std::string& newPath)
{
    path = newPath;
    if (!holdFile() || !openDecoder())
        return false;
    demuxer = format->iformat;
    AVStream* stream = format->streams[streamIndex];
    const AVCodecParameters* par = stream->codecpar;
    const int rate = codec->sample_rate;

    fileFormat = describeAudioStream(par, rate, channels, codec->bits_per_raw_sample);

    // Length: MP4-family streams carry an exact duration (the edit list's start skip already applied by the
    // demuxer); MP3 files with an encoder header give frames x samples per frame minus delay and padding;
    // other streams give an estimate.
    const bool mp4 = std::strstr(format->iformat->name, "mp4") != nullptr;
    const int64_t fileSize = fileSizeOf(heldPath);
    int64_t audioStart = 0;
    MpegEncoderHeader mpeg;
    if (par->codec_id == AV_CODEC_ID_MP3 && std::strcmp(format->iformat->name, "mp3") == 0)
        mpeg = readMpegEncoderHeader(heldPath, audioStart);
    else if (!mp4) {
        uint8_t id3[10] = {};
        std::ifstream in(heldPath, std::ios::binary);
        if (in.read(reinterpret_cast<char*>(id3), 10))
            audioStart = id3v2Size(id3, 10);
    }
    const int64_t streamDuration = stream->duration != AV_NOPTS_VALUE && stream->duration > 0
                                       ? av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate})
                                       : (format->duration != AV_NOPTS_VALUE && format->duration > 0
                                              ? av_rescale_q(format->duration, AV_TIME_BASE_Q, AVRational{1, rate})
                                              : 0);
    if (mp4 && stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        lengthFrames = streamDuration;
        exactLength = true;
    } else if (mpeg.found) {
        lengthFrames = std::max<int64_t>(0, mpeg.frames * mpeg.samplesPerFrame - mpeg.startPad - mpeg.endPad);
        exactLength = true;
    } else {
        lengthFrames = streamDuration;
        exactLength = false;
    }

    // Seeks far from the position jump by timestamp where packet timestamps are exact: MP4-family sample
    // tables, and the MP3 and ADTS demuxers, whose index is built by walking the packets. ALAC packets decode
    // independently. An AAC-LC frame overlaps only the frame before it; a few frames ahead of the target give
    // its exact samples, except in bands coded as noise (noise substitution), whose generator runs on from
    // whatever the decoder decoded before, so they hold other noise than a decode from the start. HE-AAC
    // (spectral band replication carries state over many frames) and other codecs are read from the start.
    // MP3: the bit reservoir reaches up to 511 bytes into earlier frames (up to 8 frames at the lowest bit
    // rates) and the synthesis filter and the overlap one frame further.
    const bool mp3 = par->codec_id == AV_CODEC_ID_MP3 && std::strcmp(format->iformat->name, "mp3") == 0;
    const bool adts = std::strcmp(format->iformat->name, "aac") == 0;
    const int64_t frameSamples = codec->frame_size > 0 ? codec->frame_size : (mp3 ? 1152 : 1024);
    if (par->codec_id == AV_CODEC_ID_ALAC && mp4 && exactLength)
        jumpPreRoll = 0;
    else if (par->codec_id == AV_CODEC_ID_AAC && par->profile == FF_PROFILE_AAC_LOW &&
             ((mp4 && exactLength && packetsLastOneFrame(stream, frameSamples, rate)) || adts))
        jumpPreRoll = 4 * frameSamples;
    else if (mp3)
        jumpPreRoll = 16 * frameSamples;

    // Bit rate and data size.
    audioFile.bitRate = mpeg.found && mpeg.variable ? 0 : static_cast<uint32_t>(std::max<int64_t>(par->bit_rate, 0));
    if (mp4) {
        uint64_t bytes = 0;
        const int entries = avformat_index_get_entries_count(stream);
        for (int i = 0; i < entries; ++i)
            if (const AVIndexEntry* entry = avformat_index_get_entry(stream, i))
                bytes += static_cast<uint64_t>(std::max(entry->size, 0));
        audioFile.dataBytes = bytes;
    } else {
        const int64_t trailer = hasId3v1Trailer(heldPath, fileSize) ? 128 : 0;
        audioFile.dataBytes = static_cast<uint64_t>(std::max<int64_t>(0, fileSize - audioStart - trailer));
    }

    // Information dictionary from the container's tags (the stream's as a fall-back).
    auto tag = [&](const char* key) -> const char* {
        const AVDictionaryEntry* e = av_dict_get(format->metadata, key, nullptr, 0);
        if (e == nullptr)
            e = av_dict_get(stream->metadata, key, nullptr, 0);
        return e != nullptr ? e->value : nullptr;
    };
    const std::pair<const char*, const char*> keys[] = {
        {"title", "title"}, {"artist", "artist"},     {"album", "album"},        {"encoding application", "encoder"},
        {"genre", "genre"}, {"composer", "composer"}, {"track number", "track"},
    };
    for (const auto& [infoKey, tagKey] : keys)
        if (const char* value = tag(tagKey))
            audioFile.info[infoKey] = value;
    if (const char* date = tag("date")) {
        const std::string text = date;
        audioFile.info["year"] = text.substr(0, 4);
        audioFile.info["recorded date"] = text;
    }

    // Without timestamps that say where a frame's samples go, the file is only read from the start.
    if (jumpPreRoll >= 0 && !measureTimestampBase())
        jumpPreRoll = -1;

    // Album artwork: the attached picture stream.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if ((s->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 && s->attached_pic.size > 0) {
            audioFile.artwork.assign(s->attached_pic.data, s->attached_pic.data + s->attached_pic.size);
            audioFile.hasArtwork = true;
            break;
        }
    }
    return true;
}

bool ExtAudioFile::decodeMore()
{
    if (codec == nullptr || format == nullptr)
        return false; // a restart failed: nothing more comes
    while (!decoderDone) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0) {
            const int n = frame->nb_samples;
            lastFrameTimestamp =
                frame->best_effort_timestamp != AV_NOPTS_VALUE
                    ? av_rescale_q(frame->best_effort_timestamp, format->streams[streamIndex]->time_base,
                                   AVRational{1, codec->sample_rate})
                    : AV_NOPTS_VALUE;
            if (n <= 0) {
                av_frame_unref(frame);
                continue;
            }
            for (auto& plane : pending)
                if (plane.size() < static_cast<size_t>(n))
                    plane.resize(static_cast<size_t>(n));
            uint8_t* out[AudioBufferList::kMaxBuffers] = {};
            for (unsigned c = 0; c < channels && c < AudioBufferList::kMaxBuffers; ++c)
                out[c] = reinterpret_cast<uint8_t*>(pending[c].data());
            const int converted =
                channels <= AudioBufferList::kMaxBuffers
                    ? swr_convert(resampler, out, n, const_cast<const uint8_t**>(frame->extended_data), n)
                    : -1;
            av_frame_unref(frame);
            if (converted <= 0)
                continue;
            pendingStart = 0;
            pendingCount = converted;
            return true;
        }
        if (received == AVERROR_EOF) {
            decoderDone = true;
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            decoderDone = true; // the decoder cannot go on
            break;
        }
        if (inputDone) {
            decoderDone = true;
            break;
        }
        // Feed the next packet of the audio stream; at the end of the input, flush the decoder.
        const int read = av_read_frame(format, packet);
        if (read < 0) {
            // The end of the file, or a read that failed: the byte stream keeps an I/O error apart from the end.
            if (format->pb != nullptr && format->pb->error < 0)
                inputFailed = true;
            inputDone = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (packet->stream_index == streamIndex) {
            // A damaged packet is skipped, as FFmpeg's own tools do.
            avcodec_send_packet(codec, packet);
        }
        av_packet_unref(packet);
    }
    return false;
}

bool ExtAudioFile::restartDecoder()
{
    closeDecoder();
    if (openDecoder())
        return true;
    closeDecoder();
    return false;
}

int64_t ExtAudioFile::outputFrameOf(int64_t timestamp) const
{
    if (timestamp == AV_NOPTS_VALUE || timestampBase == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return timestamp - timestampBase;
}

bool ExtAudioFile::measureTimestampBase()
{
    // The first output frame may be cut short by the start skip (encoder delay), with or without its
    // timestamp moved; the second is whole, so its timestamp less the samples before it is the base.
    if (!decodeMore())
        return false;
    std::vector<std::vector<int32_t>> first(channels);
    for (unsigned c = 0; c < channels; ++c)
        first[c].assign(pending[c].begin(), pending[c].begin() + pendingCount);
    const int64_t before = pendingCount;
    pendingCount = 0;
    const bool second = decodeMore();
    if (second && lastFrameTimestamp != AV_NOPTS_VALUE)
        timestampBase = lastFrameTimestamp - before;
    // Both frames stay pending, in order.
    for (unsigned c = 0; c < channels; ++c) {
        first[c].insert(first[c].end(), pending[c].begin(), pending[c].begin() + pendingCount);
        pending[c] = std::move(first[c]);
    }
    pendingStart = 0;
    pendingCount += before;
    return timestampBase != AV_NOPTS_VALUE;
}

ExtAudioFile::Jump ExtAudioFile::seekByTimestamp(int64_t target)
{
    if (jumpPreRoll < 0 || codec == nullptr || format == nullptr)
        return Jump::NotTried;
    // Near the start a restart costs no more than a jump.
    const int64_t jumpTo = target - jumpPreRoll;
    if (jumpTo < 4 * std::max(codec->frame_size, 1152))
        return Jump::NotTried;
    if (timestampBase == AV_NOPTS_VALUE)
        return Jump::NotTried;
    AVStream* stream = format->streams[streamIndex];
    const int64_t ts = av_rescale_q(jumpTo + timestampBase, AVRational{1, codec->sample_rate}, stream->time_base);
    if (avformat_seek_file(format, streamIndex, INT64_MIN, ts, ts, 0) < 0)
        return Jump::Failed;
    avcodec_flush_buffers(codec);
    pendingStart = pendingCount = 0;
    inputDone = decoderDone = inputFailed = false;
    // Frames before the target are dropped by their timestamps rather than counted, so a frame that the
    // decoder does not give while its state fills up cannot shift the position.
    int64_t reached = AV_NOPTS_VALUE;
    while (decodeMore()) {
        const int64_t first = outputFrameOf(lastFrameTimestamp);
        if (first == AV_NOPTS_VALUE || first > target || (reached != AV_NOPTS_VALUE && first < reached))
            return Jump::Failed;
        if (first + pendingCount > target) {
            pendingStart = target - first;
            pendingCount -= pendingStart;
            position = target;
            return Jump::Landed;
        }
        reached = first + pendingCount;
        pendingCount = 0;
    }
    // The target is the end of the data.
    if (reached != target)
        return Jump::Failed;
    position = target;
    return Jump::Landed;
}

int64_t ExtAudioFile::deliver(int32_t* const* dst, unsigned dstChannels, int64_t frames)
{
    int64_t done = 0;
    while (done < frames) {
        if (exactLength && position >= lengthFrames)
            break;
        if (pendingCount == 0 && !decodeMore())
            break;
        int64_t n = std::min(pendingCount, frames - done);
        if (exactLength)
            n = std::min(n, lengthFrames - position);
        if (dst != nullptr)
            for (unsigned c = 0; c < dstChannels && c < channels; ++c)
                if (dst[c] != nullptr)
                    std::memcpy(dst[c] + done, pending[c].data() + pendingStart, static_cast<size_t>(n) * 4);
        pendingStart += n;
        pendingCount -= n;
        position += n;
        done += n;
    }
    return done;
}

const char* compressedFormatName(uint32_t formatId)
{
    switch (formatId) {
    case kFormatMpegLayer3:
        return "MP3";
    case kFormatMpeg4Aac:
        return "AAC";
    case kFormatAppleLossless:
        return "ALAC";
    case kFormatFlac:
        return "FLAC";
    default:
        return nullptr;
    }
}

uint32_t sourceBitDepth(const StreamDescription& description)
{
    if (description.bitsPerChannel != 0)
        return description.bitsPerChannel & 0xFFFFu;
    if (description.formatId == kFormatAppleLossless || description.formatId == kFormatFlac) {
        switch (description.formatFlags) {
        case 0:
        case kAlacFlag16BitSource:
            return 16;
        case kAlacFlag20BitSource:
            return 20;
        case kAlacFlag24BitSource:
            return 24;
        default:
            return 32;
        }
    }
    return 32;
}

std::string fileUrlForPath(const std::string& path)
{
    std::string expanded = path;
    if (!expanded.empty() && expanded[0] == '~' && (expanded.size() == 1 || expanded[1] == '/')) {
        const char* home = std::getenv("HOME");
        if (home != nullptr)
            expanded = std::string(home) + expanded.substr(1);
    }
    return "file:" + expanded;
}

Status extAudioFileOpenUrl(const std::string& url, ExtAudioFileRef* outFile)
{
    if (outFile == nullptr)
        return kErrInvalidHandle;
    *outFile = nullptr;
    std::string path;
    if (!pathFromFileUrl(url, path))
        return kErrInvalidUrl;
    auto file = std::make_unique<ExtAudioFile>();
    try {
        if (!file->open(path))
            return kErrCannotOpen;
    } catch (const std::exception&) {
        return kErrCannotOpen;
    }
    *outFile = file.release();
    return kNoErr;
}

Status extAudioFileGetFileDataFormat(ExtAudioFileRef file, StreamDescription* outFormat)
{
    if (file == nullptr || outFormat == nullptr)
        return kErrInvalidHandle;
    *outFormat = file->fileFormat;
    return kNoErr;
}

Status extAudioFileGetFileLengthFrames(ExtAudioFileRef file, int64_t* outFrames)
{
    if (file == nullptr || outFrames == nullptr)
        return kErrInvalidHandle;
    *outFrames = file->lengthFrames;
    return kNoErr;
}

Status extAudioFileSetClientDataFormat(ExtAudioFileRef file, const StreamDescription& f)
{
    if (file == nullptr)
        return kErrInvalidHandle;
    const uint32_t required = kFlagIsSignedInteger | kFlagIsNonInterleaved;
    if (f.formatId != kFormatLinearPcm || (f.formatFlags & required) != required ||
        (f.formatFlags & (kFlagIsFloat | kFlagIsBigEndian)) != 0 || f.bitsPerChannel != 32 || f.bytesPerFrame != 4 ||
        f.channelsPerFrame != file->channels || f.sampleRate != file->fileFormat.sampleRate)
        return kErrFormatRefused;
    file->clientSet = true;
    return kNoErr;
}

Status extAudioFileGetAudioFile(ExtAudioFileRef file, AudioFileId* outAudioFile)
{
    if (file == nullptr || outAudioFile == nullptr)
        return kErrInvalidHandle;
    *outAudioFile = &file->audioFile;
    return kNoErr;
}

Status extAudioFileRead(ExtAudioFileRef file, uint32_t* ioFrames, AudioBufferList* buffers)
{
    if (file == nullptr || ioFrames == nullptr || buffers == nullptr)
        return kErrInvalidHandle;
    const uint32_t asked = *ioFrames;
    *ioFrames = 0;
    if (!file->clientSet || buffers->count != file->channels || buffers->count > AudioBufferList::kMaxBuffers)
        return kErrRead;
    int32_t* planes[AudioBufferList::kMaxBuffers] = {};
    for (uint32_t c = 0; c < buffers->count; ++c) {
        const AudioBuffer& b = buffers->buffers[c];
        // A buffer without data skips its channel.
        if (b.numberChannels != 1 || (b.data != nullptr && b.dataByteSize / 4 < asked))
            return kErrRead;
        planes[c] = static_cast<int32_t*>(b.data);
    }
    try {
        *ioFrames = static_cast<uint32_t>(file->deliver(planes, buffers->count, asked));
    } catch (const std::exception&) {
        return kErrRead;
    }
    // Nothing more because the file could not be read on: an error, not the end of the file. The frames decoded
    // before the failure were delivered by the reads before this one.
    if (*ioFrames == 0 && asked > 0 && file->inputFailed)
        return kErrRead;
    for (uint32_t c = 0; c < buffers->count; ++c)
        if (buffers->buffers[c].data != nullptr)
            buffers->buffers[c].dataByteSize = *ioFrames * 4;
    return kNoErr;
}

Status extAudioFileSeek(ExtAudioFileRef file, int64_t target)
{
    if (file == nullptr)
        return kErrInvalidHandle;
    if (target < 0 || (file->exactLength && target > file->lengthFrames))
        return kErrSeek;
    try {
        // A far target is reached by a jump where the file allows one. Otherwise, backwards: start the
        // demuxer and decoder again, so the start skip and the decoder state are those of a read from the
        // start. Then decode and discard up to the target.
        const bool far = target < file->position || target - file->position > 16 * 4096;
        const ExtAudioFile::Jump jump = far ? file->seekByTimestamp(target) : ExtAudioFile::Jump::NotTried;
        if (jump == ExtAudioFile::Jump::Failed || (jump == ExtAudioFile::Jump::NotTried && target < file->position))
            if (!file->restartDecoder())
                return kErrSeek;
        file->deliver(nullptr, 0, target - file->position);
    } catch (const std::exception&) {
        return kErrSeek;
    }
    return file->position == target ? kNoErr : kErrSeek;
}

Status extAudioFileTell(ExtAudioFileRef file, int64_t* outFrame)
{
    if (file == nullptr || outFrame == nullptr)
        return kErrInvalidHandle;
    *outFrame = file->position;
    return kNoErr;
}

Status extAudioFileDispose(ExtAudioFileRef file)
{
    if (file == nullptr)
        return kErrInvalidHandle;
    delete file;
    return kNoErr;
}

Status audioFileGetBitRate(AudioFileId file, uint32_t* outBitRate)
{
    if (file == nullptr || outBitRate == nullptr)
        return kErrInvalidHandle;
    *outBitRate = file->bitRate;
    return kNoErr;
}

Status audioFileGetAudioDataByteCount(AudioFileId file, uint64_t* outBytes)
{
    if (file == nullptr || outBytes == nullptr)
        return kErrInvalidHandle;
    *outBytes = file->dataBytes;
    return kNoErr;
}

Status audioFileGetInfoDictionary(AudioFileId file, InfoDictionary* outInfo)
{
    if (file == nullptr || outInfo == nullptr)
        return kErrInvalidHandle;
    *outInfo = file->info;
    return kNoErr;
}

Status audioFileGetAlbumArtwork(AudioFileId file, std::vector<uint8_t>* outData)
{
    if (file == nullptr || outData == nullptr)
        return kErrInvalidHandle;
    if (!file->hasArtwork)
        return kErrPropertyMissing;
    *outData = file->artwork;
    return kNoErr;
}

} // namespace audiofile

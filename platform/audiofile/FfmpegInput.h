#pragma once
// Opening a local media file with FFmpeg: the file protocol only, and only the demuxers of the audio
// containers this layer offers; and the stream description of an audio stream.
#include "platform/audiofile/ExtAudioFile.h"

#include <string>

struct AVFormatContext;
struct AVCodecParameters;
struct AVInputFormat;

namespace audiofile
{

/// The local path of a "file:" URL, or the file of a media-library asset URL (an item the media library knows,
/// inside the Music folder); false for any other URL.
bool pathFromFileUrl(const std::string& url, std::string& path);
/// Opens a demuxer on the local path and reads the stream information; null on failure. Close it with
/// avformat_close_input. The demuxer is found from the file's contents and name, or is `format` when given.
AVFormatContext* openLocalInput(const std::string& path, const AVInputFormat* format = nullptr);
/// The stream description of an audio stream: rate, format ID, channels and frames per packet; for Apple
/// Lossless and FLAC the source bit depth in the flags; for linear PCM the bits, flags and packet sizes.
/// `bitsPerRawSample` is the decoder's (or the parameters') bits per raw sample.
StreamDescription describeAudioStream(const AVCodecParameters* par, int sampleRate, unsigned channels,
                                      int bitsPerRawSample);

} // namespace audiofile

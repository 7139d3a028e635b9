#pragma once
// Opening a local media file with FFmpeg: the file protocol only, and only the demuxers of the audio
// containers this layer offers.
#include <string>

struct AVFormatContext;

namespace audiofile
{

/// The local path of a "file:" URL; false for any other URL.
bool pathFromFileUrl(const std::string& url, std::string& path);
/// Opens a demuxer on the local path and reads the stream information; null on failure. Close it with
/// avformat_close_input.
AVFormatContext* openLocalInput(const std::string& path);

} // namespace audiofile

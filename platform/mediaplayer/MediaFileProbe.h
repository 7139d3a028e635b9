#pragma once
// Reads what the media library keeps of one audio file with FFmpeg (through the platform's local-file
// opening): tags, the audio stream's format, rate, bits and channels, the duration, whether a video stream
// makes it a movie, and the attached picture's size.
#include <filesystem>
#include <string>

struct MediaItemRecord;

namespace mediaplayer
{

/// Fills the tag and stream fields of `record` (not its path or IDs); false when the file holds no audio
/// stream FFmpeg can describe. A file without a title tag is titled by its name without extension.
bool probeMediaFile(const std::filesystem::path& file, MediaItemRecord& record);

} // namespace mediaplayer

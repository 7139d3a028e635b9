#pragma once
// What the two platform-decoded readers (system-decoded files and media-library items) share: tags from the
// information dictionary and the ID3 tags, the album-artwork property, and frame reads through the platform
// reader that stop where the data really ends.
#include "platform/audiofile/ExtAudioFile.h"

#include <atomic>
#include <cstdint>
#include <string>

class MetadataTag;
class CID3v2Read;
class CID3v1FileRead;

namespace extaudiotags
{

/// UTF-8 text as a wide string.
std::wstring wideFromUtf8(const std::string& text);
/// Field 6 is empty or the blank date mask.
bool holdsNoDate(const MetadataTag& tag);
/// Title, artist, album, encoder and genre (empty when missing), then composer, year and track number when
/// present, trailing blanks trimmed.
void importInfoDictionary(MetadataTag& tag, const audiofile::InfoDictionary& info);
/// The ID3v2 frames: album, title, album artist, genre, compilation, artist, encoder, track, composer and sort
/// composer only into empty fields; date, time, disc, sort texts and ReplayGain always; ISRC and publisher from
/// version 2.3 and 2.4 tags.
void importId3v2Tag(MetadataTag& tag, CID3v2Read& reader);
/// The ID3v1 values into the fields that are still empty (the date while none is held).
void importId3v1Tag(MetadataTag& tag, CID3v1FileRead& reader);
/// The info dictionary's "recorded date" into field 6 while it holds no date.
void importRecordedDate(MetadataTag& tag, const audiofile::InfoDictionary& info);

/// Asks the platform for non-interleaved 32-bit signed integers at the file's rate and channel count, and
/// sizes the buffer list for that many single-channel buffers. False when the platform refuses.
bool setInt32ClientFormat(audiofile::ExtAudioFileRef file, const audiofile::StreamDescription& fileFormat,
                          audiofile::AudioBufferList& buffers);
/// The album-artwork property's picture: its byte count; with a buffer, the bytes are copied, at most `size`
/// (a smaller buffer is filled and the full count still returned). 0 without a picture.
int64_t copyAlbumArtwork(audiofile::ExtAudioFileRef file, void* buffer, int64_t size);

/// Decodes `frames` frames (already limited to the play range) into the planes from `offset` (a null plane
/// skips its channel). When the platform delivers nothing before the range end it reported (and no error), the
/// data ends there: `playEnd` (and `totalFrames` when the range reached the end) moves to the frame reached;
/// both are atomic because other threads read the length while this runs. A failed read (the file could not be
/// read on) delivers nothing, leaves the length and returns -1. Returns the frames delivered.
int64_t readPlatformFrames(audiofile::ExtAudioFileRef file, audiofile::AudioBufferList& buffers, int32_t* const* planes,
                           unsigned channels, int64_t frames, int64_t offset, int64_t playStart,
                           std::atomic<int64_t>& playEnd, std::atomic<int64_t>& totalFrames);

} // namespace extaudiotags

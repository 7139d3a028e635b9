#pragma once
// A small Music folder made with the real tools (sox, flac, lame, ffmpeg) for the media-library tests:
//   Artist A/Album One/01 First.flac    FLAC 44.1 kHz 16-bit, full tags, sort title, JPEG picture
//   Artist A/Album One/02 Second.mp3    MP3 (lame, 192 kbit/s), ID3v2 tags with album artist and composer, JPEG
//   Various/Comp/01 Alpha.m4a           ALAC 48 kHz 24-bit, compilation, no album artist
//   Various/Comp/02 Beta.m4a            AAC, compilation, date text "unknown"
//   Loose/untagged.wav                  WAV 48 kHz 24-bit mono, no tags
//   Loose/clip.mp4                      a film with sound (video and audio streams)
//   Loose/damaged.mp3                   not audio at all
//   Loose/notes.txt, .hidden/secret.flac   not part of the library
//   Playlists/Mix.m3u8                  "#PLAYLIST:My Mix": relative, absolute, missing, outside, URL entries
//   Playlists/Empty.m3u                 no entries
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{

struct MusicFolder {
    std::filesystem::path root;
    std::vector<uint8_t> jpeg; ///< the picture embedded in the FLAC and MP3 files (8x8)

    /// Fills `root` (created); `scratch` holds intermediate files. False when a tool failed.
    bool build(const std::filesystem::path& musicRoot, const std::filesystem::path& scratch);
    /// One folder for every test of this build, to be read only: made once under $VIRELO_TEST_TMP (a lock
    /// file makes parallel test processes wait for the first), or once per process in a temporary folder when
    /// that variable is not set. Null when the tools failed.
    static const MusicFolder* shared();
    std::filesystem::path file(const std::string& relative) const { return root / relative; }
};

/// The entries of Playlists/Mix.m3u8 that name items, in order (relative to the Music folder).
std::vector<std::string> mixPlaylistItems();

} // namespace testsupport

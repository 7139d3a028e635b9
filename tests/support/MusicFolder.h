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
#include <utility>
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

/// A song file tagged as a user's tools tag it. Its extension picks the tools: "flac" is encoded by flac and
/// tagged by metaflac, "mp3" (LAME) and "m4a" (AAC) are encoded and tagged by ffmpeg with -metadata. Tags use
/// ffmpeg's names (title, artist, album, album_artist, track, compilation, genre); metaflac writes them as the
/// Vorbis comments TITLE, ARTIST, ALBUM, ALBUMARTIST, TRACKNUMBER, COMPILATION, GENRE. An empty value is
/// written as an empty comment in a FLAC file (ffmpeg leaves such a tag out).
struct TaggedSong {
    std::string path; ///< relative to the Music folder
    std::vector<std::pair<std::string, std::string>> tags;
};

/// Writes the songs (0.3 s of a stereo 44.1 kHz tone each) into `musicRoot`; `scratch` holds the tone. False
/// when a tool failed.
bool writeTaggedSongs(const std::filesystem::path& musicRoot, const std::filesystem::path& scratch,
                      const std::vector<TaggedSong>& songs);

/// Songs tagged the usual way (title, artist, album, track; no album artist): two songs by one artist on one
/// album and one song by a second artist on another album.
///   Nadia Brook/Low Tide/01 Harbour Bell.flac   "Harbour Bell" by "Nadia Brook", "Low Tide", track 1
///   Nadia Brook/Low Tide/02 Undertow.mp3        "Undertow" by "Nadia Brook", "Low Tide", track 2
///   Oskar Lind/Paper Roads/01 Dust Lanes.m4a    "Dust Lanes" by "Oskar Lind", "Paper Roads", track 1
std::vector<TaggedSong> usuallyTaggedSongs();

} // namespace testsupport

#pragma once
// What the media library knows at one moment: the items of the Music folder and its playlists, read from
// the index. A snapshot never changes; the library replaces it as a whole after each synchronisation, and
// items handed out keep theirs alive.
#include "platform/mediaplayer/MediaPlayerTypes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

/// One audio file of the Music folder as the index describes it.
struct MediaItemRecord {
    uint64_t persistentID = 0;      ///< from the path relative to the Music folder
    uint64_t albumPersistentID = 0; ///< from the album title and the album artist (or the compilation flag)
    std::string relativePath;       ///< inside the Music folder, '/'-separated UTF-8
    std::string extension;          ///< lower case, without the dot
    /// The tags as the file gives them (albumArtist included: see mediaplayer::albumArtistOf).
    std::optional<std::string> title, artist, albumArtist, albumTitle, composer, genre;
    std::optional<std::string> sortTitle, sortArtist, sortAlbumTitle, sortAlbumArtist, sortComposer;
    MPMediaPropertyValue year; ///< int64_t, a text, or absent
    uint64_t albumTrackNumber = 0;
    uint64_t discNumber = 0;
    double playbackDuration = 0.0;
    bool compilation = false;
    uint64_t mediaType = MPMediaTypeMusic;
    int64_t artworkBytes = 0; ///< 0: no attached picture
    int artworkWidth = 0, artworkHeight = 0;
    // A local library: files are never cloud items and never protected; fixtures may set these to describe
    // such items.
    bool cloudItem = false;
    bool protectedAsset = false;
    uint64_t playCount = 0; ///< plays to the end, kept in the index
    // The stream as the index found it.
    uint32_t formatId = 0, sampleRate = 0, bitsPerSample = 0, channels = 0;
    // Collation keys for ordering (built when the snapshot is made); the album artist's is that of
    // albumArtistOf.
    std::string titleKey, artistKey, albumArtistKey, albumKey, composerKey, genreKey;
};

/// One .m3u/.m3u8 playlist; its entries that name known items, in order (an item may appear twice).
struct MediaPlaylistRecord {
    uint64_t persistentID = 0;
    std::string relativePath;
    std::string name;
    std::string nameKey;
    std::vector<size_t> items; ///< indexes into MediaLibraryContents::items
};

struct MediaLibraryContents {
    std::filesystem::path musicFolder;
    std::vector<MediaItemRecord> items;
    std::unordered_map<uint64_t, size_t> itemByPersistentID;
    std::vector<MediaPlaylistRecord> playlists;

    /// The record with that persistent ID, or null.
    const MediaItemRecord* findItem(uint64_t persistentID) const;
    /// The record's file: true when it is a regular file that lies inside the Music folder once links are
    /// resolved.
    bool fileOf(const MediaItemRecord& record, std::string& path) const;
    /// Fills the collation keys and the lookup table; call once after the records are in.
    void finish();
};

namespace mediaplayer
{

/// A stable, non-zero 64-bit identifier of a text (FNV-1a with a final mix).
uint64_t stableIdentifier(const std::string& text);
/// The persistent ID of the item at a path relative to the Music folder.
uint64_t persistentIDForPath(const std::string& relativePath);
/// The persistent ID of a playlist file at a path relative to the Music folder.
uint64_t playlistPersistentIDForPath(const std::string& relativePath);
/// The album artist a record is grouped and shown under: the tagged one; for a song without one (absent or
/// empty) that is not part of a compilation, its artist, so that songs tagged the usual way (title, artist,
/// album) are filed by their artist; otherwise the tag as it is (a compilation without one has none).
std::optional<std::string> albumArtistOf(const MediaItemRecord& record);
/// The album persistent ID of a record: its album title with its album artist (albumArtistOf), or with the
/// compilation flag for a compilation without one.
uint64_t albumPersistentIDFor(const MediaItemRecord& record);
/// True when `path` names a regular file whose real location lies inside `folder`'s real location.
bool isFileInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace mediaplayer

#pragma once
// Plain records, passed and stored by value, that name a song of either library (the hi-res library or the
// media library) and the list it was chosen from. A default-made record is the empty identifier.
#include <cstdint>
#include <string>

/// Kinds of list (VRLPlaylistIdentifier::songListType); 0 is none.
enum VRLSongListType : uint8_t {
    VRLSongListTypePlaylist = 1, ///< a playlist of the media library
    VRLSongListTypeSongs = 2,    ///< a song list or song search results, of either library
    VRLSongListTypeAlbum = 3     ///< the songs of one album (the host plays the whole album)
};

struct VRLPlaylistIdentifier {
    bool isEmpty = true;
    uint8_t songListType = 0;
    /// For a media-library playlist, the song's 1-based position among the playlist's copyable songs; else 0.
    uint64_t playlistPlayOrder = 0;
    /// For a media-library playlist, its persistent identifier; else 0.
    uint64_t playlistID = 0;

    bool operator==(const VRLPlaylistIdentifier&) const = default;
};

struct VRLSongIdentifier {
    bool isEmpty = true;
    /// True: a song of the media library; false: a song of the hi-res library.
    bool isiPodLibrary = false;
    /// Media library: the item's persistent identifier; hi-res library: the song record's identifier.
    uint64_t songID = 0;
    /// Media library: the asset URL as an absolute URL text; hi-res library: the path relative to Documents.
    std::string filePath;
    VRLPlaylistIdentifier playlistInfo;

    bool operator==(const VRLSongIdentifier&) const = default;
};

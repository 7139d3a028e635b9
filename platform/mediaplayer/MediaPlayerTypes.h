#pragma once
// The vocabulary of the media library: property keys, property values, media types and groupings.
#include <cstdint>
#include <string>
#include <variant>

/// A property value: absent (monostate), a flag, a signed or unsigned number, a real number or a text.
using MPMediaPropertyValue = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string>;

// Item property keys.
inline constexpr const char* MPMediaItemPropertyPersistentID = "persistentID";           // uint64_t
inline constexpr const char* MPMediaItemPropertyAlbumPersistentID = "albumPID";          // uint64_t
inline constexpr const char* MPMediaItemPropertyMediaType = "mediaType";                 // uint64_t
inline constexpr const char* MPMediaItemPropertyTitle = "title";                         // text
inline constexpr const char* MPMediaItemPropertyAlbumTitle = "albumTitle";               // text
inline constexpr const char* MPMediaItemPropertyArtist = "artist";                       // text
inline constexpr const char* MPMediaItemPropertyAlbumArtist = "albumArtist";             // text
inline constexpr const char* MPMediaItemPropertyGenre = "genre";                         // text
inline constexpr const char* MPMediaItemPropertyComposer = "composer";                   // text
inline constexpr const char* MPMediaItemPropertyPlaybackDuration = "playbackDuration";   // double, seconds
inline constexpr const char* MPMediaItemPropertyAlbumTrackNumber = "albumTrackNumber";   // uint64_t
inline constexpr const char* MPMediaItemPropertyDiscNumber = "discNumber";               // uint64_t
inline constexpr const char* MPMediaItemPropertyIsCompilation = "isCompilation";         // bool
inline constexpr const char* MPMediaItemPropertyAssetURL = "assetURL";                   // text
inline constexpr const char* MPMediaItemPropertyIsCloudItem = "isCloudItem";             // bool, false for files
inline constexpr const char* MPMediaItemPropertyHasProtectedAsset = "hasProtectedAsset"; // bool, false for files
inline constexpr const char* MPMediaItemPropertyPlayCount = "playCount";                 // uint64_t, plays to the end
inline constexpr const char* MPMediaItemPropertyArtwork = "artwork";                     // see MPMediaItem::artwork
// Plain keys of the generic lookup: "year" (int64_t when the tag is a number, else its text) and the sort
// texts.
inline constexpr const char* MPMediaItemPropertyYear = "year";
inline constexpr const char* MPMediaItemPropertySortTitle = "sortTitle";
inline constexpr const char* MPMediaItemPropertySortArtist = "sortArtist";
inline constexpr const char* MPMediaItemPropertySortAlbumTitle = "sortAlbumTitle";
inline constexpr const char* MPMediaItemPropertySortAlbumArtist = "sortAlbumArtist";
inline constexpr const char* MPMediaItemPropertySortComposer = "sortComposer";

// Playlist property keys.
inline constexpr const char* MPMediaPlaylistPropertyPersistentID = "playlistPersistentID"; // uint64_t
inline constexpr const char* MPMediaPlaylistPropertyName = "name";                         // text

/// Media types (bit masks).
enum MPMediaType : uint64_t {
    MPMediaTypeMusic = 1 << 0,
    MPMediaTypeAnyAudio = 0x00ff,
    MPMediaTypeMovie = 1 << 8,
    MPMediaTypeAnyVideo = 0xff00,
    MPMediaTypeAny = ~uint64_t(0)
};

/// How a query groups its items into collections.
enum MPMediaGrouping : int {
    MPMediaGroupingTitle = 0,
    MPMediaGroupingAlbum = 1,
    MPMediaGroupingArtist = 2,
    MPMediaGroupingAlbumArtist = 3,
    MPMediaGroupingComposer = 4,
    MPMediaGroupingGenre = 5,
    MPMediaGroupingPlaylist = 6
};

/// The notification the default centre carries after the library changed (no object, no user information),
/// posted on the main queue between MPMediaLibrary's begin and end of generating library change notifications.
inline constexpr const char* MPMediaLibraryDidChangeNotification = "MPMediaLibraryDidChangeNotification";

#pragma once
// One song of the media library (an audio file of the Music folder): its properties by key or through the
// typed accessors, its artwork and its asset URL. Items are immutable and stay valid after the library
// changed; they show the library as it was when the query ran.
#include "platform/mediaplayer/MediaPlayerTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct MediaItemRecord;
struct MediaLibraryContents;
class MPMediaItemArtwork;

class MPMediaItem
{
public:
    /// The item of a record of a snapshot (the library and its queries make items).
    MPMediaItem(std::shared_ptr<const MediaLibraryContents> contents, const MediaItemRecord* record);

    /// The value of a property key (MediaPlayerTypes.h); absent for unknown keys and missing tags. Texts are
    /// UTF-8. MPMediaItemPropertyArtwork is only available through artwork().
    MPMediaPropertyValue valueForProperty(const std::string& key) const;

    uint64_t persistentID() const;
    uint64_t albumPersistentID() const;
    uint64_t mediaType() const;
    std::optional<std::string> title() const;
    std::optional<std::string> albumTitle() const;
    std::optional<std::string> artist() const;
    /// The tagged album artist, or the artist of a song without one that is not part of a compilation (as
    /// MPMediaItemPropertyAlbumArtist gives it, and as albums and album artists are grouped).
    std::optional<std::string> albumArtist() const;
    std::optional<std::string> genre() const;
    std::optional<std::string> composer() const;
    double playbackDuration() const;
    uint64_t albumTrackNumber() const;
    uint64_t discNumber() const;
    bool isCompilation() const;
    /// False: the Music folder holds local files only.
    bool isCloudItem() const;
    /// False: the Music folder's files carry no copy protection.
    bool hasProtectedAsset() const;
    /// How often the item played to its end (counted through MPMediaLibrary::itemPlayedToEnd).
    uint64_t playCount() const;
    /// The asset URL text ("media-library://item/item.<extension>?id=<persistent ID>"); absent for a protected
    /// item, whose audio cannot be read.
    std::optional<std::string> assetURL() const;
    /// The attached picture of the file, or null when it has none.
    std::shared_ptr<MPMediaItemArtwork> artwork() const;

private:
    std::shared_ptr<const MediaLibraryContents> contents;
    const MediaItemRecord* record;
};

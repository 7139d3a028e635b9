/*
 * Answers property reads for one song from a record in a library snapshot, either through typed
 * accessors or through a string key looked up in a table of small functions. An item copies
 * nothing out of the record: it keeps a raw pointer to it, plus a shared pointer to the contents
 * that hold it. Both routes end at the same record fields, and derived values such as the album
 * artist and the asset URL share one rule between them.
 */
#include "platform/mediaplayer/MPMediaItem.h"

#include "platform/audiofile/MediaAssetURL.h"
#include "platform/mediaplayer/MPMediaItemArtwork.h"
#include "platform/mediaplayer/MediaLibraryContents.h"

#include <functional>
#include <unordered_map>

namespace
{

// An absent text becomes a default-constructed value, the same result an unknown key gives, so a
// caller of valueForProperty cannot tell the two apart. A tag that is present but empty still
// counts as present, because the test is on the optional and not on the text.
MPMediaPropertyValue text(const std::optional<std::string>& value)
{
    return value ? MPMediaPropertyValue(*value) : MPMediaPropertyValue();
}

using Getter = std::function<MPMediaPropertyValue(const MPMediaItem&, const MediaItemRecord&)>;

// Each function takes the item as well as its record because the asset URL is asked of the item,
// which keeps the rule for protected songs in assetURL alone. The year and the sort texts have no
// typed accessor and are reached only by key.
const std::unordered_map<std::string, Getter>& getters()
{
    // C++ runs this initialisation once even when several threads arrive together, and afterwards
    // the table is only read, so lookups take no lock.
    static const std::unordered_map<std::string, Getter> table = {
        {MPMediaItemPropertyPersistentID,
         [](const MPMediaItem&, const MediaItemRecord& r) { return MPMediaPropertyValue(r.persistentID); }},
        {MPMediaItemPropertyAlbumPersistentID,
         [](const MPMediaItem&, const MediaItemRecord& r) { return MPMediaPropertyValue(r.albumPersistentID); }},
        {MPMediaItemPropertyMediaType,
         [](const MPMediaItem&, const MediaItemRecord& r) { return MPMediaPropertyValue(r.mediaType); }},
        {MPMediaItemPropertyTitle, [](const MPMediaItem&, const MediaItemRecord& r) { return text(r.title); }},
        {MPMediaItemPropertyAlbumTitle,
         [](const MPMediaItem&, const MediaItemRecord& r) { return text(r.albumTitle); }},
        {MPMediaItemPropertyArtist, [](const MPMediaItem&, const MediaItemRecord& r) { return text(r.artist); }},
        {MPMediaItemPropertyAlbumArtist,
         [](const MPMediaItem&, const MediaItemRecord& r) { return text(mediaplayer::albumArtistOf(r)); }},
        {MPMediaItemPropertyGenre, [](const MPMediaItem&, const MediaItemRecord& r) { return text(r.genre); }},
        {MPMediaItemPropertyComposer, [](const MPMediaItem&, const MediaItemRecord& r) { return text(r.composer); }},
        {MPMediaItemPropertyPlaybackDuration,
         [](const MPMediaItem&, const MediaItemRecord& r) { return MPMediaPropertyValue(r.playbackDuration); }},
        {MPMediaItemPropertyAlbumTrackNumber,
         [](const MPMediaItem&, const MediaItemRecord& r) { return MPMediaPropertyValue(r.albumTrackNumber); }},
        {MPMediaItemPropertyDiscNumber,
         [](const MPMediaItem&, const MediaItemRecord& r) { return MPMediaPropertyValue(r.discNumber); }},
        {MPMediaItemPropertyIsCompilation,
         [](const MPMediaItem&, const MediaItemRecord& r) { return MPMediaPropertyValue(r.compilation); }},
        {MPMediaItemPropertyIsCloudItem,
         [](const MPMediaItem&, const MediaItemRecord& r) { return MPMediaPropertyValue(r.cloudItem); }},
        {MPMediaItemPropertyHasProtectedAsset,
         [](const MPMediaItem&, const MediaItemRecord& r) { return MPMediaPropertyValue(r.protectedAsset); }},
        {MPMediaItemPropertyPlayCount,
         [](const MPMediaItem&, const MediaItemRecord& r) { return MPMediaPropertyValue(r.playCount); }},
        {MPMediaItemPropertyAssetURL,
         [](const MPMediaItem& item, const MediaItemRecord&) { return text(item.assetURL()); }},
        {MPMediaItemPropertyYear, [](const MPMediaItem&, const MediaItemRecord& r) { return r.year; }},
        {MPMediaItemPropertySortTitle, [](const MPMediaItem&, const MediaItemRecord& r) { return text(r.sortTitle); }},
        {MPMediaItemPropertySortArtist,
         [](const MPMediaItem&, const MediaItemRecord& r) { return text(r.sortArtist); }},
        {MPMediaItemPropertySortAlbumTitle,
         [](const MPMediaItem&, const MediaItemRecord& r) { return text(r.sortAlbumTitle); }},
        {MPMediaItemPropertySortAlbumArtist,
         [](const MPMediaItem&, const MediaItemRecord& r) { return text(r.sortAlbumArtist); }},
        {MPMediaItemPropertySortComposer,
         [](const MPMediaItem&, const MediaItemRecord& r) { return text(r.sortComposer); }},
    };
    return table;
}

} // namespace

// The record must lie inside the contents that the snapshot pointer owns: sharing that ownership
// is what keeps the raw pointer valid after the library has moved on to newer contents. The
// accessors dereference the record without a test, so it must not be null.
MPMediaItem::MPMediaItem(std::shared_ptr<const MediaLibraryContents> snapshot, const MediaItemRecord* item)
    : contents(std::move(snapshot)), record(item)
{
}

MPMediaPropertyValue MPMediaItem::valueForProperty(const std::string& key) const
{
    const auto& table = getters();
    const auto it = table.find(key);
    return it != table.end() ? it->second(*this, *record) : MPMediaPropertyValue();
}

uint64_t MPMediaItem::persistentID() const
{
    return record->persistentID;
}

uint64_t MPMediaItem::albumPersistentID() const
{
    return record->albumPersistentID;
}

uint64_t MPMediaItem::mediaType() const
{
    return record->mediaType;
}

// The text accessors return copies, so a result may outlive both the item and its snapshot.
std::optional<std::string> MPMediaItem::title() const
{
    return record->title;
}

std::optional<std::string> MPMediaItem::albumTitle() const
{
    return record->albumTitle;
}

std::optional<std::string> MPMediaItem::artist() const
{
    return record->artist;
}

std::optional<std::string> MPMediaItem::albumArtist() const
{
    return mediaplayer::albumArtistOf(*record);
}

std::optional<std::string> MPMediaItem::genre() const
{
    return record->genre;
}

std::optional<std::string> MPMediaItem::composer() const
{
    return record->composer;
}

double MPMediaItem::playbackDuration() const
{
    return record->playbackDuration;
}

uint64_t MPMediaItem::albumTrackNumber() const
{
    return record->albumTrackNumber;
}

uint64_t MPMediaItem::discNumber() const
{
    return record->discNumber;
}

bool MPMediaItem::isCompilation() const
{
    return record->compilation;
}

// Read from the record like any other field, since contents prepared through
// MPMediaLibrary::setContents can hold cloud or protected items.
bool MPMediaItem::isCloudItem() const
{
    return record->cloudItem;
}

bool MPMediaItem::hasProtectedAsset() const
{
    return record->protectedAsset;
}

// Fixed at the value in this item's snapshot. A counted play goes into a copy of the contents, so
// an item that reads 3 still reads 3 afterwards, and only items made from the newer snapshot show
// the higher count.
uint64_t MPMediaItem::playCount() const
{
    return record->playCount;
}

// The URL carries the ID and extension instead of a path. MPMediaLibrary::fileForPersistentID
// later matches both against its current snapshot, so a URL kept by a caller stops resolving once
// the song has left the library.
std::optional<std::string> MPMediaItem::assetURL() const
{
    if (record->protectedAsset)
        return std::nullopt;
    return audiofile::makeAssetURL(record->persistentID, record->extension);
}

std::shared_ptr<MPMediaItemArtwork> MPMediaItem::artwork() const
{
    std::string file;
    // The byte count is tested first, so a song without a picture skips the path lookup. Unknown
    // dimensions do not matter here: a picture recorded as 0 x 0 still gets an artwork object, and
    // the file is opened only when its data is requested.
    if (record->artworkBytes <= 0 || !contents->fileOf(*record, file))
        return nullptr;
    return std::make_shared<MPMediaItemArtwork>(file, record->artworkBytes, record->artworkWidth,
                                                record->artworkHeight);
}

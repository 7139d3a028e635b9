/*
 * Turns media-library album queries into sectioned rows and into the data for the screen behind a
 * row. Loading runs the query under the current filters, drops albums that cannot be shown and
 * files the rest by a sort key. The row methods all go through one lookup that gives null for a
 * position without an album, so each of them has an empty answer of its own. Opening an album runs
 * the same query again, narrowed to one album, so the tracks obey the filters of the list.
 */
#include "app/browser/VRLiPodLibraryAlbumsData.h"

#include "app/library/MPMediaItemNelto.h"
#include "app/library/StringArticle.h"
#include "app/library/VRLArtworkRetriever.h"

#include "platform/mediaplayer/MPMediaPropertyPredicate.h"

namespace
{

// Keeps the songs whose property is absent or empty; albums left without songs are dropped.
std::vector<VRLMediaList::Collection> withoutProperty(const std::vector<VRLMediaList::Collection>& albums,
                                                      const std::string& property)
{
    std::vector<VRLMediaList::Collection> kept;
    for (const VRLMediaList::Collection& album : albums) {
        if (album == nullptr)
            continue;
        std::vector<VRLMediaList::Item> items;
        for (const VRLMediaList::Item& item : album->items()) {
            if (item == nullptr)
                continue;
            const MPMediaPropertyValue value = item->valueForProperty(property);
            // The pointer is null when the property holds something other than text, so a numeric
            // value counts as present and its song is left out.
            const std::string* text = std::get_if<std::string>(&value);
            if (std::holds_alternative<std::monostate>(value) || (text != nullptr && text->empty()))
                items.push_back(item);
        }
        // A new collection is built from the kept songs, so the query's own album is not changed
        // and later song counts cover only what passed the filter.
        if (!items.empty())
            kept.push_back(std::make_shared<MPMediaItemCollection>(std::move(items)));
    }
    return kept;
}

} // namespace

VRLiPodLibraryAlbumsData::VRLiPodLibraryAlbumsData(Kind kind, VRLListSections heads)
    : VRLMediaListData(std::move(heads)), listKind(kind)
{
    if (listKind == Kind::Albums)
        loadAlbums();
}

void VRLiPodLibraryAlbumsData::setGenreFiltered(std::optional<std::string> value)
{
    // The composer filter is left as it was, so the two combine: an album stays only through songs
    // that match both.
    genre = std::move(value);
    loadAlbums();
}

void VRLiPodLibraryAlbumsData::setComposerFiltered(std::optional<std::string> value)
{
    composer = std::move(value);
    loadAlbums();
}

std::vector<VRLMediaList::Collection>
VRLiPodLibraryAlbumsData::queryAlbums(std::optional<uint64_t> albumPersistentID) const
{
    // Returns before the filters are read, so a genre or composer set on a compilations list has
    // no effect on its rows.
    if (listKind == Kind::Compilations)
        return VRLMediaList::collectionsOf(MPMediaQuery::compilationsQuery());

    MPMediaQuery query = MPMediaQuery::albumsQuery();
    if (albumPersistentID.has_value())
        query.addFilterPredicate(
            MPMediaPropertyPredicate::predicateWithValue(*albumPersistentID, MPMediaItemPropertyAlbumPersistentID));
    // A named genre or composer is an equality filter; the unnamed one (the empty text) keeps the songs that
    // have none, which an equality filter cannot match.
    if (genre.has_value() && !genre->empty())
        query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(*genre, MPMediaItemPropertyGenre));
    if (composer.has_value() && !composer->empty())
        query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(*composer, MPMediaItemPropertyComposer));
    std::vector<VRLMediaList::Collection> albums = VRLMediaList::collectionsOf(query);
    // Each filter acts either in the query or here, never in both. With genre "Jazz" and an empty
    // composer, the query keeps the Jazz songs, then the second step removes those that name a
    // composer.
    if (genre.has_value() && genre->empty())
        albums = withoutProperty(albums, MPMediaItemPropertyGenre);
    if (composer.has_value() && composer->empty())
        albums = withoutProperty(albums, MPMediaItemPropertyComposer);
    return albums;
}

void VRLiPodLibraryAlbumsData::loadAlbums()
{
    std::vector<VRLMediaList::Collection> albums;
    for (VRLMediaList::Collection& album : queryAlbums(std::nullopt)) {
        // The key function below dereferences the representative item without a test, so albums
        // lacking one must be left out here. Moving out of the loop variable is fine, as the
        // queried vector is a temporary used only by this loop.
        if (album != nullptr && album->representativeItem() != nullptr)
            albums.push_back(std::move(album));
    }
    fill(albums, [](const VRLMediaList::Collection& album) {
        const MPMediaItem& item = *album->representativeItem();
        // The sort title is used as it is when present. Otherwise the key comes from the title:
        // "The Wall" is filed as "WALL", under W. An album with neither gets an empty key.
        std::string key = MPMediaItemNelto::sortAlbumTitle(item).value_or("");
        if (key.empty())
            key = VRLMediaList::upperCased(trimArticle(item.albumTitle().value_or("")));
        return key;
    });
}

void VRLiPodLibraryAlbumsData::libraryDidChange(bool tableExists)
{
    if (listKind == Kind::Albums || tableExists)
        loadAlbums();
}

VRLMediaList::Collection VRLiPodLibraryAlbumsData::retrieveAlbum(int64_t section, int64_t row) const
{
    const VRLMediaList::Collection* album = recordAt(section, row);
    // Returns a shared pointer of its own, so the caller's album stays alive even if the sections
    // are rebuilt meanwhile.
    return album != nullptr ? *album : nullptr;
}

std::optional<VRLiPodLibraryAlbumsData::Row> VRLiPodLibraryAlbumsData::rowAt(int64_t section, int64_t row) const
{
    VRLMediaList::Collection album = retrieveAlbum(section, row);
    if (album == nullptr || album->representativeItem() == nullptr)
        return std::nullopt;
    Row texts;
    texts.item = album->representativeItem();
    texts.albumTitle = MPMediaItemNelto::validatedAlbumTitle(*texts.item);
    texts.albumArtist = MPMediaItemNelto::validatedAlbumArtist(*texts.item);
    // Counts the songs of the filtered collection, so under a genre filter the text covers only
    // the matching songs of the album.
    texts.description = VRLMediaList::songsAndMinutes(album->items());
    return texts;
}

juce::Image VRLiPodLibraryAlbumsData::retrieveArtworkImage(const MPMediaItem* item) const
{
    return VRLMediaList::rowArtwork(item, listKind == Kind::Compilations
                                              ? &VRLArtworkRetriever::defaultArtworkCompilations
                                              : &VRLArtworkRetriever::defaultArtworkAlbums);
}

std::optional<bool> VRLiPodLibraryAlbumsData::isNowPlaying(int64_t section, int64_t row,
                                                           const VRLMediaList::NowPlaying& now) const
{
    VRLMediaList::Collection album = retrieveAlbum(section, row);
    // None differs from false: it tells the caller that there is no album to judge, not that the
    // album is silent.
    if (album == nullptr)
        return std::nullopt;
    return VRLMediaList::albumRowIsNowPlaying(*album, now);
}

std::unique_ptr<VRLiPodLibraryArtistsAlbumsData> VRLiPodLibraryAlbumsData::selectTableByIndex(int64_t section,
                                                                                              int64_t row) const
{
    VRLMediaList::Collection album = retrieveAlbum(section, row);
    if (album == nullptr || album->representativeItem() == nullptr)
        return nullptr;
    const MPMediaItem& item = *album->representativeItem();
    if (listKind == Kind::Compilations) {
        auto data = std::make_unique<VRLiPodLibraryArtistsAlbumsData>(std::vector<VRLMediaList::Collection>{album});
        data->title = MPMediaItemNelto::validatedAlbumTitle(item);
        return data;
    }
    // The current filters apply again beside the album's ID, so an album opened from a list
    // filtered by "Jazz" shows only its Jazz songs.
    auto data = std::make_unique<VRLiPodLibraryArtistsAlbumsData>(queryAlbums(item.albumPersistentID()));
    data->title = MPMediaItemNelto::validatedAlbumArtist(item);
    return data;
}

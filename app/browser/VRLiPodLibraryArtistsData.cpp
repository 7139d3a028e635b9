/*
 * Builds the sectioned list of album artists from a library query and works out, for a given
 * artist, which albums belong to them. Loading keeps collections that have a representative item
 * and files each under a sort key. Row texts and taps both go through collectAlbumsByAlbumArtist,
 * so the album count in a row matches the sections a tap opens as long as the library stays the
 * same. Nothing is cached between the two, and each asks the library afresh.
 */
#include "app/browser/VRLiPodLibraryArtistsData.h"

#include "app/browser/VRLListTexts.h"
#include "app/library/MPMediaItemNelto.h"
#include "app/library/StringArticle.h"
#include "app/library/VRLArtworkRetriever.h"

#include "platform/mediaplayer/MPMediaPropertyPredicate.h"

VRLiPodLibraryArtistsData::VRLiPodLibraryArtistsData(VRLListSections heads) : VRLMediaListData(std::move(heads))
{
    loadArtists();
}

void VRLiPodLibraryArtistsData::loadArtists()
{
    MPMediaQuery query = MPMediaQuery::artistsQuery();
    query.setGroupingType(MPMediaGroupingAlbumArtist);
    std::vector<VRLMediaList::Collection> artists;
    // Collections without a representative item are dropped here because the key function below
    // dereferences it unchecked.
    for (VRLMediaList::Collection& collection : VRLMediaList::collectionsOf(query)) {
        if (collection != nullptr && collection->representativeItem() != nullptr)
            artists.push_back(std::move(collection));
    }
    fill(artists, [](const VRLMediaList::Collection& artist) {
        const MPMediaItem& item = *artist->representativeItem();
        // A sort name is used as it stands. Only when it is missing or empty is the key made from
        // the album artist: "The Band", with its article trimmed, becomes "BAND".
        std::string key = MPMediaItemNelto::sortAlbumArtist(item).value_or("");
        if (key.empty())
            key = VRLMediaList::upperCased(trimArticle(item.albumArtist().value_or("")));
        return key;
    });
}

VRLMediaList::Collection VRLiPodLibraryArtistsData::retrieveArtist(int64_t section, int64_t row) const
{
    const VRLMediaList::Collection* artist = recordAt(section, row);
    return artist != nullptr ? *artist : nullptr;
}

std::vector<VRLMediaList::Collection>
VRLiPodLibraryArtistsData::collectAlbumsByAlbumArtist(const std::optional<std::string>& name)
{
    MPMediaQuery query = MPMediaQuery::albumsQuery();
    if (name.has_value() && !name->empty()) {
        // The filter works on songs, so an album shared by several album artists comes back with
        // just this artist's tracks.
        query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(*name, MPMediaItemPropertyAlbumArtist));
        return VRLMediaList::collectionsOf(query);
    }
    // The artists list groups the songs without an album artist into one row; its albums are their albums.
    std::vector<VRLMediaList::Collection> albums;
    for (const VRLMediaList::Collection& album : VRLMediaList::collectionsOf(query)) {
        if (album == nullptr)
            continue;
        // New collections are built from the unnamed songs: an album of 10 songs with 2 unnamed
        // gives a collection of 2, and an album with none is skipped. This walks every album in
        // the library, so it costs more than the filtered query.
        std::vector<VRLMediaList::Item> unnamed;
        for (const VRLMediaList::Item& item : album->items()) {
            if (item != nullptr && item->albumArtist().value_or("").empty())
                unnamed.push_back(item);
        }
        if (!unnamed.empty())
            albums.push_back(std::make_shared<MPMediaItemCollection>(std::move(unnamed)));
    }
    return albums;
}

std::optional<VRLiPodLibraryArtistsData::Row> VRLiPodLibraryArtistsData::rowAt(int64_t section, int64_t row) const
{
    VRLMediaList::Collection artist = retrieveArtist(section, row);
    if (artist == nullptr || artist->representativeItem() == nullptr)
        return std::nullopt;
    Row texts;
    texts.item = artist->representativeItem();
    texts.name = MPMediaItemNelto::validatedAlbumArtist(*texts.item);
    // The raw album artist is passed, not the validated display name, so that an absent name
    // reaches the branch for unnamed songs. The query runs each time a row is asked for. The song
    // count needs none, as it comes from the artist's own collection.
    const auto albums = collectAlbumsByAlbumArtist(texts.item->albumArtist());
    texts.description =
        VRLListTexts::albumsAndSongs(static_cast<int64_t>(albums.size()), static_cast<int64_t>(artist->count()));
    return texts;
}

juce::Image VRLiPodLibraryArtistsData::retrieveArtworkImage(const MPMediaItem* item) const
{
    return VRLMediaList::rowArtwork(item, &VRLArtworkRetriever::defaultArtworkArtists);
}

std::unique_ptr<VRLiPodLibraryArtistsAlbumsData> VRLiPodLibraryArtistsData::selectTableByIndex(int64_t section,
                                                                                               int64_t row) const
{
    VRLMediaList::Collection artist = retrieveArtist(section, row);
    if (artist == nullptr || artist->representativeItem() == nullptr)
        return nullptr;
    const MPMediaItem& item = *artist->representativeItem();
    auto data = std::make_unique<VRLiPodLibraryArtistsAlbumsData>(collectAlbumsByAlbumArtist(item.albumArtist()));
    // Must be set before the data is returned, since the album tracks screen copies the title in
    // its constructor.
    data->title = MPMediaItemNelto::validatedAlbumArtist(item);
    return data;
}

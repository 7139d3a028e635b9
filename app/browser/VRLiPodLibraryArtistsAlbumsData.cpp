/*
 * Answers an album table's questions about sections, rows, headers and taps straight from a list
 * of album collections fixed at construction, where the section number is the index into that
 * list. Row lookups go through retrieveItem, which leans on numberOfRows for its range checks, so
 * a bad index or a null album ends as an empty answer. Headers add a library query for the full
 * song count. Formats come from a separate lookup object, which lookUpFormat feeds and formatText
 * reads by persistent ID.
 */
#include "app/browser/VRLiPodLibraryArtistsAlbumsData.h"

#include "app/browser/VRLListTexts.h"
#include "app/library/MPMediaItemNelto.h"
#include "app/library/VRLArtworkRetriever.h"

#include "platform/mediaplayer/MPMediaPropertyPredicate.h"

VRLiPodLibraryArtistsAlbumsData::VRLiPodLibraryArtistsAlbumsData(std::vector<VRLMediaList::Collection> albums)
    : albumList(std::move(albums))
{
}

int64_t VRLiPodLibraryArtistsAlbumsData::numberOfRows(int64_t section) const
{
    // The range test must come first, because a negative section cast to size_t would index far
    // outside the list. A null album keeps its section but has no rows.
    if (section < 0 || section >= numberOfSections() || albumList[static_cast<size_t>(section)] == nullptr)
        return 0;
    return static_cast<int64_t>(albumList[static_cast<size_t>(section)]->count());
}

VRLMediaList::Item VRLiPodLibraryArtistsAlbumsData::retrieveItem(int64_t section, int64_t row) const
{
    // This also covers the section: numberOfRows gives 0 for a bad section or a null album, so no
    // row passes and the indexing below stays in range.
    if (row < 0 || row >= numberOfRows(section))
        return nullptr;
    return albumList[static_cast<size_t>(section)]->items()[static_cast<size_t>(row)];
}

std::optional<VRLiPodLibraryArtistsAlbumsData::Header> VRLiPodLibraryArtistsAlbumsData::headerAt(int64_t section) const
{
    if (section < 0 || section >= numberOfSections() || albumList[static_cast<size_t>(section)] == nullptr)
        return std::nullopt;
    const MPMediaItemCollection& album = *albumList[static_cast<size_t>(section)];
    VRLMediaList::Item item = album.representativeItem();
    if (item == nullptr)
        return std::nullopt;

    Header header;
    header.item = item;
    header.title = MPMediaItemNelto::validatedAlbumTitle(*item);
    // The count is every song of the album on the device, the minutes only those listed here (a section may
    // list just one album artist's part of an album).
    MPMediaQuery query = MPMediaQuery::songsQuery();
    query.addFilterPredicate(
        MPMediaPropertyPredicate::predicateWithValue(item->albumPersistentID(), MPMediaItemPropertyAlbumPersistentID));
    // For example, if 3 songs of a 12-song album are listed here, the text says 12 songs but gives
    // the minutes of those 3. The query runs on each call, so a header costs a library lookup
    // whenever it is asked for.
    int64_t songs = 0;
    for (const VRLMediaList::Collection& collection : VRLMediaList::collectionsOf(query))
        songs += collection != nullptr ? static_cast<int64_t>(collection->count()) : 0;
    header.description = VRLListTexts::songCountAndMinutes(songs, VRLMediaList::totalDuration(album.items()));
    const int64_t year = MPMediaItemNelto::year(*item);
    // Year 0 stands for no year, so the optional stays empty instead of showing "0".
    if (year != 0)
        header.year = std::to_string(year);
    return header;
}

juce::Image VRLiPodLibraryArtistsAlbumsData::retrieveArtworkImage(const MPMediaItem* item) const
{
    juce::Image image = VRLArtworkRetriever::retrieveWithMPMediaItem(item, ArtworkSize{80.0, 80.0});
    return image.isValid() ? image : VRLArtworkRetriever::defaultArtworkAlbums();
}

std::optional<VRLiPodLibraryArtistsAlbumsData::Row> VRLiPodLibraryArtistsAlbumsData::rowAt(int64_t section,
                                                                                           int64_t row) const
{
    VRLMediaList::Item item = retrieveItem(section, row);
    if (item == nullptr)
        return std::nullopt;
    Row texts;
    texts.trackNumber = VRLListTexts::trackNumber2String(static_cast<int64_t>(item->albumTrackNumber()));
    texts.title = MPMediaItemNelto::validatedTitle(*item);
    texts.duration = VRLListTexts::interval2String(item->playbackDuration());
    texts.playable = MPMediaItemNelto::isExportable(*item);
    return texts;
}

std::string VRLiPodLibraryArtistsAlbumsData::formatText(int64_t section, int64_t row) const
{
    VRLMediaList::Item item = retrieveItem(section, row);
    // A row without an item asks for ID 0, so the lookup object still decides the text.
    return formatLookup.cachedFormat(item != nullptr ? item->persistentID() : 0);
}

void VRLiPodLibraryArtistsAlbumsData::lookUpFormat(int64_t section, int64_t row,
                                                   std::function<bool(uint64_t)> stillShows,
                                                   std::function<void(const std::string&)> apply)
{
    // Without an item neither callback is handed on, so the caller must not wait for apply.
    if (VRLMediaList::Item item = retrieveItem(section, row))
        formatLookup.lookUp(item, std::move(stillShows), std::move(apply));
}

std::optional<bool> VRLiPodLibraryArtistsAlbumsData::isNowPlaying(int64_t section, int64_t row,
                                                                  const VRLMediaList::NowPlaying& now) const
{
    VRLMediaList::Item item = retrieveItem(section, row);
    // No value means there is no song to judge, which differs from false, a song that is not the
    // one playing.
    if (item == nullptr)
        return std::nullopt;
    return VRLMediaList::albumTrackIsNowPlaying(item->persistentID(), now);
}

VRLMediaList::TapResult VRLiPodLibraryArtistsAlbumsData::selectTableByIndexPath(int64_t section, int64_t row) const
{
    VRLMediaList::Item item = retrieveItem(section, row);
    if (item == nullptr)
        return {};
    std::vector<VRLSongInfo> list;
    // The list runs through all sections in order, not just the tapped one: albums of 2 and 3
    // tracks give 5 entries, and the first track of the second album is the third entry.
    for (const VRLMediaList::Collection& album : albumList) {
        if (album == nullptr)
            continue;
        for (const VRLMediaList::Item& track : album->items()) {
            if (track != nullptr)
                list.push_back(VRLMediaList::songEntry(track, VRLSongListTypeAlbum));
        }
    }
    // Built with the same call and list type as the entries above. It is a local, so the pointer
    // passed on is valid only until this method returns.
    const VRLSongInfo chosen = VRLMediaList::songEntry(item, VRLSongListTypeAlbum);
    return VRLMediaList::selectSong(&chosen, list);
}

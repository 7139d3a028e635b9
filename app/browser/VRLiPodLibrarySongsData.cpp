/*
 * Loads the library's songs, sorts them into sections by a title key and answers the page by
 * section and row. The base class holds the sections; fill builds them and recordAt, behind
 * retrieveSongInfo, looks a row up. Missing songs come back as null, which the row methods turn
 * into no texts, no mark or an empty tap result.
 */
#include "app/browser/VRLiPodLibrarySongsData.h"

#include "app/browser/VRLListTexts.h"
#include "app/library/MPMediaItemNelto.h"
#include "app/library/VRLArtworkRetriever.h"

VRLiPodLibrarySongsData::VRLiPodLibrarySongsData(VRLListSections heads) : VRLMediaListData(std::move(heads))
{
    loadData();
}

void VRLiPodLibrarySongsData::loadData()
{
    std::vector<VRLSongInfo> songs;
    for (const VRLMediaList::Collection& collection : VRLMediaList::collectionsOf(MPMediaQuery::songsQuery())) {
        // The key function below dereferences each song's media item without a check, so
        // collections without one must be dropped here.
        if (collection == nullptr || collection->representativeItem() == nullptr)
            continue;
        // No position or playlist ID is passed, unlike for a playlist's entries: the list type
        // alone says where the song was chosen.
        songs.push_back(VRLMediaList::songEntry(collection->representativeItem(), VRLSongListTypeSongs));
    }
    fill(songs, [](const VRLSongInfo& song) {
        const MPMediaItem& item = *song.mediaItem();
        // An empty sort title counts as a missing one. With sort title "" and title "river" the
        // key is "RIVER"; with neither, the key is empty and the song is still handed to fill.
        std::string key = MPMediaItemNelto::sortTitle(item).value_or("");
        if (key.empty())
            key = item.title().value_or("");
        return VRLMediaList::upperCased(key);
    });
}

std::string VRLiPodLibrarySongsData::footerText() const
{
    return VRLListTexts::songCountFooter(numOfSongs());
}

std::optional<VRLMediaList::SongRow> VRLiPodLibrarySongsData::rowAt(int64_t section, int64_t row) const
{
    const VRLSongInfo* song = retrieveSongInfo(section, row);
    if (song == nullptr || song->mediaItem() == nullptr)
        return std::nullopt;
    return VRLMediaList::songRowOf(*song->mediaItem());
}

juce::Image VRLiPodLibrarySongsData::retrieveArtworkImage(const MPMediaItem* item) const
{
    return VRLMediaList::rowArtwork(item, &VRLArtworkRetriever::defaultArtworkSongs);
}

std::string VRLiPodLibrarySongsData::formatText(int64_t section, int64_t row) const
{
    const VRLSongInfo* song = retrieveSongInfo(section, row);
    return formatLookup.cachedFormat(song != nullptr ? song->songInfo().songID : 0);
}

void VRLiPodLibrarySongsData::lookUpFormat(int64_t section, int64_t row, std::function<bool(uint64_t)> stillShows,
                                           std::function<void(const std::string&)> apply)
{
    // A row without a song queues nothing, and neither callback is used.
    if (const VRLSongInfo* song = retrieveSongInfo(section, row))
        formatLookup.lookUp(song->mediaItem(), std::move(stillShows), std::move(apply));
}

std::optional<bool> VRLiPodLibrarySongsData::isNowPlaying(int64_t section, int64_t row,
                                                          const VRLMediaList::NowPlaying& now) const
{
    const VRLSongInfo* song = retrieveSongInfo(section, row);
    if (song == nullptr)
        return std::nullopt;
    return VRLMediaList::songRowIsNowPlaying(song->songInfo(), now);
}

VRLMediaList::TapResult VRLiPodLibrarySongsData::selectTableByIndex(int64_t section, int64_t row) const
{
    const VRLSongInfo* song = retrieveSongInfo(section, row);
    if (song == nullptr)
        return {};
    // The importer gets the records of the whole list, not just those under the tapped head.
    return VRLMediaList::selectSong(song, allRecords());
}

#include "app/browser/VRLHiResArtistsData.h"

#include "app/browser/VRLListTexts.h"

#include "app/library/AlbumQuery.h"
#include "app/library/StringArticle.h"

#include "platform/text/StringCompare.h"
#include "platform/text/StringTransform.h"

VRLHiResArtistsData::VRLHiResArtistsData(SongLibrary& library)
    : VRLHiResArtistsData(library, VRLListSections::preferredLanguageIsJapanese())
{
}

VRLHiResArtistsData::VRLHiResArtistsData(SongLibrary& library, bool kanaHeads)
    : VRLHiResSectionedData("artists", kanaHeads, library)
{
    popsOnLibraryChange = true;
    loadData();
    startObservingLibrary();
}

std::string VRLHiResArtistsData::rowTextOf(const std::string& albumArtist)
{
    return platformtext::uppercaseString(trimArticle(albumArtist));
}

void VRLHiResArtistsData::loadData()
{
    dict.clear();
    std::vector<std::string> order; // album artists in the order of their first present song
    for (const SongPropertyPtr& song : lib.allSongs()) {
        if (song == nullptr || !lib.existSong(song->identifier()))
            continue;
        const std::string key = song->validatedAlbumArtist();
        if (key.empty())
            continue;
        auto [it, added] = dict.try_emplace(key);
        if (added)
            order.push_back(key);
        it->second.push_back(song);
    }
    std::vector<Filed> filed;
    for (const std::string& key : order) {
        const SongPropertyPtr& first = dict[key].front();
        std::string rowText = rowTextOf(first->validatedAlbumArtist());
        if (rowText.empty())
            continue;
        const std::string sectionKey = first->sortAlbumArtist().empty() ? rowText : first->sortAlbumArtist();
        std::string sortKey = platformtext::localizedStandardSortKey(trimArticle(rowText));
        filed.push_back(
            Filed{VRLHiResArtistRow{std::move(rowText), key, first}, sectionOfKey(sectionKey), std::move(sortKey)});
    }
    buildSections(filed, vrlSortKeyLess<Filed>);
}

std::string VRLHiResArtistsData::retrieveAlbumArtistByNSIndexPath(int64_t section, int64_t row) const
{
    const VRLHiResArtistRow* found = retrieve(section, row);
    return found != nullptr ? found->albumArtist : std::string();
}

std::string VRLHiResArtistsData::retrieveRowText(int64_t section, int64_t row) const
{
    const VRLHiResArtistRow* found = retrieve(section, row);
    return found != nullptr ? found->rowText : std::string();
}

std::string VRLHiResArtistsData::descriptionOf(int64_t section, int64_t row) const
{
    const VRLHiResArtistRow* found = retrieve(section, row);
    if (found == nullptr)
        return {};
    const AlbumArray albums = lib.queryAlbums(AlbumQuery::initWithAlbumArtist(found->albumArtist));
    int64_t songs = 0;
    for (const AlbumPropertyPtr& album : albums)
        songs += static_cast<int64_t>(album->songs().size());
    return VRLListTexts::albumsAndSongs(static_cast<int64_t>(albums.size()), songs);
}

SongPropertyPtr VRLHiResArtistsData::representativeSong(int64_t section, int64_t row) const
{
    const VRLHiResArtistRow* found = retrieve(section, row);
    return found != nullptr ? found->representative : nullptr;
}

const SongArray* VRLHiResArtistsData::songsOfAlbumArtist(const std::string& albumArtist) const
{
    const auto it = dict.find(albumArtist);
    return it != dict.end() ? &it->second : nullptr;
}

std::vector<SongArray> VRLHiResArtistsData::albumsOfAlbumArtist(const std::string& albumArtist) const
{
    struct Entry {
        SongArray songs;
        int64_t year;
        std::string titleKey;
    };
    std::vector<Entry> entries;
    for (const AlbumPropertyPtr& album : lib.queryAlbums(AlbumQuery::initWithAlbumArtist(albumArtist))) {
        const SongPropertyPtr first = album->representativeSong();
        if (first == nullptr)
            continue;
        entries.push_back(Entry{album->songs(), first->year(),
                                platformtext::localizedStandardSortKey(trimArticle(first->albumTitle()))});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.year != b.year)
            return a.year < b.year;
        return a.titleKey < b.titleKey;
    });
    std::vector<SongArray> albums;
    for (Entry& entry : entries)
        albums.push_back(std::move(entry.songs));
    return albums;
}

std::optional<VRLHiResPushRequest> VRLHiResArtistsData::selectTableByIndex(int64_t section, int64_t row) const
{
    const VRLHiResArtistRow* found = retrieve(section, row);
    if (found == nullptr)
        return std::nullopt;
    std::vector<SongArray> albums = albumsOfAlbumArtist(found->albumArtist);
    if (albums.empty())
        return std::nullopt;
    VRLHiResPushRequest request;
    request.screen = VRLHiResPushRequest::Screen::ArtistsAlbums;
    request.title = found->albumArtist;
    request.albums = std::move(albums);
    return request;
}

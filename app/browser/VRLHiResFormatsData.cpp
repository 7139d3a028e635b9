/*
 * Groups the present songs by format text and serves one row per text. loadData() fills a song map
 * and a description map under the same key, and the rows hold that key for the getters to look up.
 * Selecting a row does not use the song map: it queries the library for the albums of the format,
 * sorts them with sortAlbums() and puts them in a push request.
 */
#include "app/browser/VRLHiResFormatsData.h"

#include "app/library/AlbumQuery.h"
#include "app/library/StringArticle.h"

#include "platform/text/StringCompare.h"
#include "platform/text/StringTransform.h"

// The false turns kana heads off whatever the preferred language is.
VRLHiResFormatsData::VRLHiResFormatsData(SongLibrary& library) : VRLHiResSectionedData("formats", false, library) {}

size_t VRLHiResFormatsData::sectionOfName(const std::vector<std::string>& heads, const std::string& name)
{
    const std::string upper = platformtext::uppercaseString(name);
    // The last head is left out of the search because it is the fallback. With heads "A" to "Z"
    // and "#", "flac" becomes "FLAC" and gives 5, while "24bit" matches no letter and gives 26.
    // The heads must not be empty, or the fallback index would wrap around.
    for (size_t i = 0; i + 1 < heads.size(); ++i)
        if (upper.rfind(heads[i], 0) == 0)
            return i;
    return heads.size() - 1;
}

void VRLHiResFormatsData::loadData()
{
    // The loop below appends, so the songs of an earlier load have to go first.
    dict.clear();
    for (const SongPropertyPtr& song : lib.allSongs())
        if (song != nullptr && !song->format().empty() && lib.existSong(song->identifier()))
            dict[song->format()].push_back(song);
    std::vector<Filed> filed;
    formatDescs.clear();
    for (const auto& [name, songs] : dict) {
        formatDescs[name] = describeSongs(songs);
        // A name whose upper-cased form is empty gets no row, though its songs and description
        // stay in the maps.
        if (platformtext::uppercaseString(name).empty())
            continue;
        filed.push_back(
            Filed{name, sectionOfName(sectionTitles(), name), platformtext::localizedStandardSortKey(name)});
    }
    buildSections(filed, vrlSortKeyLess<Filed>);
}

void VRLHiResFormatsData::dropAll()
{
    dropData();
    dict.clear();
    formatDescs.clear();
}

void VRLHiResFormatsData::sortAlbums(std::vector<SongArray>& albums)
{
    struct Entry {
        SongArray songs;
        bool untitled;
        std::string titleKey;
        bool noArtist;
        std::string artistKey;
    };
    std::vector<Entry> entries;
    entries.reserve(albums.size());
    for (SongArray& songs : albums) {
        // Taken before the array is moved. The move passes on ownership of the songs without
        // relocating them, so the pointer stays valid through the entry.
        const SongProperty* first = songs.empty() ? nullptr : songs.front().get();
        // An empty album keeps these defaults, untitled and without artist, and so ranks behind
        // every titled album.
        Entry entry{std::move(songs), true, {}, true, {}};
        if (first != nullptr) {
            entry.untitled = first->albumTitle().empty();
            // The flags test the stored texts and the keys use the validated ones, so an album
            // without a stored title is still ranked last even when validation supplies a text for
            // it.
            entry.titleKey = platformtext::localizedStandardSortKey(trimArticle(first->validatedAlbumTitle()));
            entry.noArtist = first->albumArtist().empty();
            entry.artistKey = platformtext::localizedStandardSortKey(first->validatedAlbumArtist());
        }
        entries.push_back(std::move(entry));
    }
    // One key, compared field by field, so equal titles and different spellings of one title ("The X" and "X")
    // can never contradict each other.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Each step decides only when the fields differ. "The Beta" without an artist and "Beta"
        // with one share a title key, so the artist flag puts "Beta" first.
        if (a.untitled != b.untitled)
            return !a.untitled;
        if (a.titleKey != b.titleKey)
            return a.titleKey < b.titleKey;
        if (a.noArtist != b.noArtist)
            return !a.noArtist;
        return a.artistKey < b.artistKey;
    });
    // The arrays were moved out above, so the emptied shells are removed before the sorted ones
    // are put back.
    albums.clear();
    for (Entry& entry : entries)
        albums.push_back(std::move(entry.songs));
}

std::optional<std::string> VRLHiResFormatsData::retrieveFormatName(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    return name != nullptr ? std::optional<std::string>(*name) : std::nullopt;
}

std::string VRLHiResFormatsData::retrieveFormatDescription(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    if (name == nullptr)
        return {};
    const auto it = formatDescs.find(*name);
    return it != formatDescs.end() ? it->second : std::string();
}

SongPropertyPtr VRLHiResFormatsData::representativeSong(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    if (name == nullptr)
        return nullptr;
    const auto it = dict.find(*name);
    return it != dict.end() && !it->second.empty() ? it->second.front() : nullptr;
}

std::optional<VRLHiResPushRequest> VRLHiResFormatsData::selectTableByIndex(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    if (name == nullptr)
        return std::nullopt;
    std::vector<SongArray> albums;
    for (const AlbumPropertyPtr& album : lib.queryAlbums(AlbumQuery::initWithFormat(*name)))
        if (album != nullptr && !album->songs().empty())
            albums.push_back(album->songs());
    if (albums.empty())
        return std::nullopt;
    sortAlbums(albums);
    VRLHiResPushRequest request;
    request.screen = VRLHiResPushRequest::Screen::FormatsAlbums;
    request.title = *name;
    request.albums = std::move(albums);
    return request;
}

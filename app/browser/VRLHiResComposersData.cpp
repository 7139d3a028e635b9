/*
 * Groups the present songs by composer text and serves them as sectioned rows. loadData() fills
 * two maps keyed by that text, one with songs and one with descriptions, and the rows themselves
 * hold just the key. The row getters therefore first resolve a section and row to a name and then
 * look it up in a map. Selecting a row scans the library again and groups that composer's songs
 * into albums.
 */
#include "app/browser/VRLHiResComposersData.h"

#include "app/library/StringArticle.h"

#include "platform/text/StringCompare.h"
#include "platform/text/StringTransform.h"

VRLHiResComposersData::VRLHiResComposersData(SongLibrary& library)
    : VRLHiResComposersData(library, VRLListSections::preferredLanguageIsJapanese())
{
}

VRLHiResComposersData::VRLHiResComposersData(SongLibrary& library, bool kanaHeads)
    : VRLHiResSectionedData("composers", kanaHeads, library)
{
}

void VRLHiResComposersData::loadData()
{
    // Songs are appended below, so a reload without this clear would list and count them twice.
    composersDict.clear();
    // The composer text is the exact map key: "Bach" and "bach" become two rows.
    for (const SongPropertyPtr& song : lib.allSongs())
        if (song != nullptr && !song->composer().empty() && lib.existSong(song->identifier()))
            composersDict[song->composer()].push_back(song);
    std::vector<Filed> filed;
    composerDescs.clear();
    for (const auto& [name, songs] : composersDict) {
        composerDescs[name] = describeSongs(songs);
        // An entry is created only when a song is appended to it, so front() is valid here.
        const SongProperty& first = *songs.front();
        // A missing and an empty sort composer both fall back to the upper-cased name, so the
        // dereference is reached only when a value exists. The first song in library order decides
        // for the whole composer.
        const std::string sortText = first.sortComposer().value_or(std::string()).empty()
                                         ? platformtext::uppercaseString(first.composer())
                                         : *first.sortComposer();
        // Head and order use different texts: "Johann Bach" with the sort composer "Bach, Johann"
        // is filed by the latter but ordered under its head by the former.
        filed.push_back(Filed{name, sectionOfKey(sortText), platformtext::localizedStandardSortKey(name)});
    }
    buildSections(filed, vrlSortKeyLess<Filed>);
}

void VRLHiResComposersData::dropAll()
{
    dropData();
    composerDescs.clear();
}

std::optional<std::string> VRLHiResComposersData::retrieveComposerName(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    return name != nullptr ? std::optional<std::string>(*name) : std::nullopt;
}

std::string VRLHiResComposersData::retrieveComposerDescription(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    if (name == nullptr)
        return {};
    // The name comes from a loaded row; a missing description gives an empty text instead of
    // failing.
    const auto it = composerDescs.find(*name);
    return it != composerDescs.end() ? it->second : std::string();
}

SongPropertyPtr VRLHiResComposersData::representativeSong(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    if (name == nullptr)
        return nullptr;
    const auto it = composersDict.find(*name);
    return it != composersDict.end() && !it->second.empty() ? it->second.front() : nullptr;
}

std::vector<SongArray> VRLHiResComposersData::fetchAlbumsByComposer(const std::string& name) const
{
    // The map iterates by title bytes, so this list remembers the order in which the titles were
    // first met. That order decides between albums whose sort keys are equal.
    std::vector<std::string> order;
    std::map<std::string, SongArray> byTitle;
    for (const SongPropertyPtr& song : lib.allSongs()) {
        // Reads the library rather than composersDict, so the result reflects the songs present at
        // the time of the call, even if the rows were loaded earlier.
        if (song == nullptr || song->composer() != name || !lib.existSong(song->identifier()))
            continue;
        auto [it, added] = byTitle.try_emplace(song->validatedAlbumTitle());
        if (added)
            order.push_back(it->first);
        it->second.push_back(song);
    }
    struct Entry {
        SongArray songs;
        std::string titleKey;
    };
    std::vector<Entry> entries;
    for (const std::string& title : order) {
        SongArray& songs = byTitle[title];
        // Disc comes before track: disc 2 track 1, disc 1 track 9 and disc 1 track 2 end as 1/2,
        // 1/9, 2/1. Songs with equal numbers keep their library order.
        std::stable_sort(songs.begin(), songs.end(), [](const SongPropertyPtr& a, const SongPropertyPtr& b) {
            if (a->discNumber() != b->discNumber())
                return a->discNumber() < b->discNumber();
            return a->trackNumber() < b->trackNumber();
        });
        // The key must be taken before the songs are moved into the entry, which leaves the array
        // in the map without them.
        std::string key = platformtext::localizedStandardSortKey(trimArticle(songs.front()->albumTitle()));
        entries.push_back(Entry{std::move(songs), std::move(key)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.titleKey < b.titleKey; });
    std::vector<SongArray> albums;
    for (Entry& entry : entries)
        albums.push_back(std::move(entry.songs));
    return albums;
}

std::optional<VRLHiResPushRequest> VRLHiResComposersData::selectTableByIndex(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    if (name == nullptr)
        return std::nullopt;
    std::vector<SongArray> albums = fetchAlbumsByComposer(*name);
    // The composer's songs may have gone since the rows were loaded; then nothing is opened.
    if (albums.empty())
        return std::nullopt;
    VRLHiResPushRequest request;
    request.screen = VRLHiResPushRequest::Screen::ArtistsAlbums;
    request.title = *name;
    request.albums = std::move(albums);
    return request;
}

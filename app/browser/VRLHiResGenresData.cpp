/*
 * Groups the present songs by genre text and serves one sectioned row per text. loadData() fills
 * the song and description maps under the same key, and the getters resolve a row to that key
 * before looking there. Selecting a row passes on only the genre text, without collecting albums.
 */
#include "app/browser/VRLHiResGenresData.h"

#include "platform/text/StringCompare.h"
#include "platform/text/StringTransform.h"

VRLHiResGenresData::VRLHiResGenresData(SongLibrary& library)
    : VRLHiResGenresData(library, VRLListSections::preferredLanguageIsJapanese())
{
}

VRLHiResGenresData::VRLHiResGenresData(SongLibrary& library, bool kanaHeads)
    : VRLHiResSectionedData("genres", kanaHeads, library)
{
}

void VRLHiResGenresData::loadData()
{
    // Cleared first because songs are appended below; a second load would otherwise double each
    // genre.
    dict.clear();
    for (const SongPropertyPtr& song : lib.allSongs())
        if (song != nullptr && !song->genre().empty() && lib.existSong(song->identifier()))
            dict[song->genre()].push_back(song);
    std::vector<Filed> filed;
    genreDescs.clear();
    for (const auto& [name, songs] : dict) {
        genreDescs[name] = describeSongs(songs);
        // Only the head uses the upper-cased name. The key keeps the original case, so "rock" and
        // "Rock" are separate rows filed by the same text.
        filed.push_back(Filed{name, sectionOfKey(platformtext::uppercaseString(name)),
                              platformtext::localizedStandardSortKey(name)});
    }
    buildSections(filed, vrlSortKeyLess<Filed>);
}

void VRLHiResGenresData::dropAll()
{
    // Rows and maps go together, so no row is left pointing to a genre without songs or a
    // description.
    dropData();
    dict.clear();
    genreDescs.clear();
}

std::optional<std::string> VRLHiResGenresData::retrieveGenreName(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    return name != nullptr ? std::optional<std::string>(*name) : std::nullopt;
}

std::string VRLHiResGenresData::retrieveGenreDescription(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    if (name == nullptr)
        return {};
    const auto it = genreDescs.find(*name);
    return it != genreDescs.end() ? it->second : std::string();
}

SongPropertyPtr VRLHiResGenresData::representativeSong(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    if (name == nullptr)
        return nullptr;
    const auto it = dict.find(*name);
    // The first song in library order stands for the genre.
    return it != dict.end() && !it->second.empty() ? it->second.front() : nullptr;
}

std::optional<VRLHiResPushRequest> VRLHiResGenresData::selectTableByIndex(int64_t section, int64_t row) const
{
    const std::string* name = retrieve(section, row);
    if (name == nullptr)
        return std::nullopt;
    VRLHiResPushRequest request;
    request.screen = VRLHiResPushRequest::Screen::GenreAlbums;
    request.title = *name;
    // The genre text is the filter for the opened list, and the albums field stays unset. Unlike
    // the composer and format lists, a valid row therefore always gives a request.
    request.genre = *name;
    return request;
}

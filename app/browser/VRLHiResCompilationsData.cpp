/*
 * Turns the library's compilation albums into sectioned, sorted rows. loadData() queries the
 * albums, takes the titles and artist from each one's representative song, computes a head and a
 * sort key, and hands the result to the base class, which the row lookups then read.
 */
#include "app/browser/VRLHiResCompilationsData.h"

#include "app/library/AlbumQuery.h"
#include "app/library/StringArticle.h"

#include "platform/text/StringCompare.h"
#include "platform/text/StringTransform.h"

VRLHiResCompilationsData::VRLHiResCompilationsData(SongLibrary& library, VRLHost* host)
    : VRLHiResCompilationsData(library, VRLListSections::preferredLanguageIsJapanese(), host)
{
}

VRLHiResCompilationsData::VRLHiResCompilationsData(SongLibrary& library, bool kanaHeads, VRLHost* host)
    : VRLHiResAlbumRows("compilations", kanaHeads, library, host)
{
}

void VRLHiResCompilationsData::loadData()
{
    std::vector<Filed> filed;
    for (const AlbumPropertyPtr& album : lib.queryAlbums(AlbumQuery::initWithCompilation(true))) {
        // Without a representative song there is no title to file by, so such an album gets no
        // row.
        const SongPropertyPtr rep = album != nullptr ? album->representativeSong() : nullptr;
        if (rep == nullptr)
            continue;
        const std::string title = rep->validatedAlbumTitle();
        if (title.empty())
            continue;
        // This text only chooses the head; the order under it comes from sortKey below. With no
        // sort title, "The Best" is filed as "BEST".
        const std::string sortText =
            !rep->sortAlbumTitle().empty() ? rep->sortAlbumTitle() : platformtext::uppercaseString(trimArticle(title));
        // Title first, then "(title)by(artist)": the album artist (article set aside) decides between equal titles.
        const std::string trimmedTitle = trimArticle(rep->albumTitle());
        std::string sortKey = platformtext::localizedStandardSortKey(trimmedTitle);
        // The zero byte closes the title part, so a title that is the beginning of a longer one
        // sorts before it whatever the artists are.
        sortKey.push_back('\0');
        sortKey +=
            platformtext::localizedStandardSortKey("(" + trimmedTitle + ")by(" + trimArticle(rep->albumArtist()) + ")");
        filed.push_back(Filed{album, sectionOfKey(sortText), std::move(sortKey)});
    }
    buildSections(filed, vrlSortKeyLess<Filed>);
}

std::string VRLHiResCompilationsData::createDescString(int64_t section, int64_t row) const
{
    // A row that no longer resolves to an album gives an empty description.
    const AlbumProperty* album = retrieveAlbumByNSIndexPath(section, row);
    return album != nullptr ? describeSongs(album->songs()) : std::string();
}

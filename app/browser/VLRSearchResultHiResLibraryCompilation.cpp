/*
 * Finds compilation songs by album title or album artist and groups them into albums, which the
 * base class orders, shows and opens.
 */
#include "app/browser/VLRSearchResultHiResLibraryCompilation.h"

VLRSearchResultHiResLibraryCompilation::VLRSearchResultHiResLibraryCompilation(SongLibrary& library)
    : VRLSearchResultHiResAlbumGroups("compilations", kReuseIdentifier, library)
{
}

void VLRSearchResultHiResLibraryCompilation::searchByQuery(const std::optional<std::string>& query)
{
    const VRLSearchMatcher matcher(query);
    // With the album artist in the key, two compilations that share a title but not an album
    // artist stay separate.
    Grouping<std::pair<std::string, std::string>> grouping;
    if (!matcher.isEmpty())
        for (const SongPropertyPtr& song : presentSongs(library()))
            if (song->compilation() && (matcher.matches(song->albumTitle()) || matcher.matches(song->albumArtist())))
                grouping.add({song->albumTitle(), song->albumArtist()}, song);
    keepAlbums(grouping.take());
}

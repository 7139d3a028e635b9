/*
 * Finds hi-res songs by album title and groups them under the key from albumOf; ordering, rows and
 * taps are left to the base class.
 */
#include "app/browser/VLRSearchResultHiResLibraryAlbum.h"

VLRSearchResultHiResLibraryAlbum::VLRSearchResultHiResLibraryAlbum(SongLibrary& library)
    : VRLSearchResultHiResAlbumGroups("albums", kReuseIdentifier, library)
{
}

std::pair<std::string, std::string> VLRSearchResultHiResLibraryAlbum::albumOf(const SongProperty& song)
{
    // A compilation uses its album artist even when that is empty, so tracks by different artists
    // stay in one album.
    const std::string& artist = song.compilation() || !song.albumArtist().empty() ? song.albumArtist() : song.artist();
    return {song.albumTitle(), artist};
}

void VLRSearchResultHiResLibraryAlbum::searchByQuery(const std::optional<std::string>& query)
{
    const VRLSearchMatcher matcher(query);
    Grouping<std::pair<std::string, std::string>> grouping;
    if (!matcher.isEmpty())
        for (const SongPropertyPtr& song : presentSongs(library()))
            if (matcher.matches(song->albumTitle()))
                grouping.add(albumOf(*song), song);
    // Also runs for an empty query, which replaces the previous albums with none.
    keepAlbums(grouping.take());
}

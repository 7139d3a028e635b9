/*
 * Searches the media library's compilations by album title or album artist, sorts them by album
 * title alone and leaves the result to the base class.
 */
#include "app/browser/VLRSearchResultiPodLibraryCompilation.h"

using VRLSearchResultiPodLibrary::textOf;

void VLRSearchResultiPodLibraryCompilation::searchByQuery(const std::optional<std::string>& query)
{
    const VRLSearchMatcher matcher(query);
    keepAlbums(VRLSearchResultiPodLibrary::search(
        matcher, MPMediaQuery::compilationsQuery(),
        [&matcher](const MPMediaItem& item) {
            return matcher.matches(textOf(item.albumTitle())) || matcher.matches(textOf(item.albumArtist()));
        },
        [](const MPMediaItem& item) { return textOf(item.albumTitle()); }));
}

/*
 * Searches the media library's albums by title; the same album title serves as match text and as
 * sort text, and the base class keeps the result.
 */
#include "app/browser/VLRSearchResultiPodLibraryAlbum.h"

using VRLSearchResultiPodLibrary::textOf;

void VLRSearchResultiPodLibraryAlbum::searchByQuery(const std::optional<std::string>& query)
{
    const VRLSearchMatcher matcher(query);
    keepAlbums(VRLSearchResultiPodLibrary::search(
        matcher, MPMediaQuery::albumsQuery(),
        [&matcher](const MPMediaItem& item) { return matcher.matches(textOf(item.albumTitle())); },
        [](const MPMediaItem& item) { return textOf(item.albumTitle()); }));
}

#include "app/browser/VLRSearchResultiPodLibraryAlbum.h"

using VLRSearchResultiPodLibrary::textOf;

void VLRSearchResultiPodLibraryAlbum::searchByQuery(const std::optional<std::string>& query)
{
    const VLRSearchMatcher matcher(query);
    keepAlbums(VLRSearchResultiPodLibrary::search(
        matcher, MPMediaQuery::albumsQuery(),
        [&matcher](const MPMediaItem& item) { return matcher.matches(textOf(item.albumTitle())); },
        [](const MPMediaItem& item) { return textOf(item.albumTitle()); }));
}

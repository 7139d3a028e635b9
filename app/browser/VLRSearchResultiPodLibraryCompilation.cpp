#include "app/browser/VLRSearchResultiPodLibraryCompilation.h"

using VLRSearchResultiPodLibrary::textOf;

void VLRSearchResultiPodLibraryCompilation::searchByQuery(const std::optional<std::string>& query)
{
    const VLRSearchMatcher matcher(query);
    keepAlbums(VLRSearchResultiPodLibrary::search(
        matcher, MPMediaQuery::compilationsQuery(),
        [&matcher](const MPMediaItem& item) {
            return matcher.matches(textOf(item.albumTitle())) || matcher.matches(textOf(item.albumArtist()));
        },
        [](const MPMediaItem& item) { return textOf(item.albumTitle()); }));
}

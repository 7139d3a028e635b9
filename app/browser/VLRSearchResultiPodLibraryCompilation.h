#pragma once
// The "Compilations" section while the media library is searched: the compilation albums whose title or,
// failing that, album artist holds the query, ordered by title without its article. Rows look like album
// rows; a tap opens the album's tracks screen titled with its album artist.
#include "app/browser/VRLSearchResultiPodAlbumCollections.h"

class VLRSearchResultiPodLibraryCompilation : public VRLSearchResultiPodAlbumCollections
{
public:
    /// The album provider's identifier: both fill the same cells the same way.
    static constexpr const char* kReuseIdentifier = "Search:iPodLibrary:VRLAlbumTableViewCell";

    VLRSearchResultiPodLibraryCompilation()
        : VRLSearchResultiPodAlbumCollections(kReuseIdentifier, TitleBy::AlbumArtist)
    {
    }

    void searchByQuery(const std::optional<std::string>& query) override;
};

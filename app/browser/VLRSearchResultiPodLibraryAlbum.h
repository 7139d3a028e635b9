#pragma once
// The "Albums" section while the media library is searched: the albums whose title holds the query (a
// compilation too), ordered by title without its article. A row reads "N songs, M min"; a tap opens the
// album's tracks screen titled with the album title.
#include "app/browser/VRLSearchResultiPodAlbumCollections.h"

class VLRSearchResultiPodLibraryAlbum : public VRLSearchResultiPodAlbumCollections
{
public:
    static constexpr const char* kReuseIdentifier = "Search:iPodLibrary:VRLAlbumTableViewCell";

    VLRSearchResultiPodLibraryAlbum() : VRLSearchResultiPodAlbumCollections(kReuseIdentifier, TitleBy::AlbumTitle) {}

    void searchByQuery(const std::optional<std::string>& query) override;
};

#pragma once
// The "Compilations" section while the hi-res library is searched: the present compilation songs whose album
// title or, failing that, album artist holds the query, grouped by album title and album artist as stored,
// each album by disc and track. A row never shows the now-playing mark; a tap opens the album's tracks screen
// titled with its album artist.
#include "app/browser/VRLSearchResultHiResAlbumGroups.h"

class VLRSearchResultHiResLibraryCompilation : public VRLSearchResultHiResAlbumGroups
{
public:
    static constexpr const char* kReuseIdentifier = "SearchCompilation:HiResLibrary:VRLAlbumTableViewCell";

    explicit VLRSearchResultHiResLibraryCompilation(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());

    void searchByQuery(const std::optional<std::string>& query) override;
};

#pragma once
// The "Albums" section while the hi-res library is searched: the present songs whose album title holds the
// query, grouped into albums by album title and key artist (the album artist for a compilation; otherwise the
// album artist, or the artist without one), each album's songs by disc and track. A tap opens the album's
// tracks screen titled with its album artist.
#include "app/browser/VRLSearchResultHiResAlbumGroups.h"

class VLRSearchResultHiResLibraryAlbum : public VRLSearchResultHiResAlbumGroups
{
public:
    static constexpr const char* kReuseIdentifier = "SearchAlbum:HiResLibrary:VRLAlbumTableViewCell";

    explicit VLRSearchResultHiResLibraryAlbum(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());

    void searchByQuery(const std::optional<std::string>& query) override;

    /// The album a song belongs to: its album title and its key artist.
    static std::pair<std::string, std::string> albumOf(const SongProperty& song);
};

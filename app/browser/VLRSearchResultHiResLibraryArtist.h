#pragma once
// The "Artists" section while the hi-res library is searched: one group per artist name (the album artist as
// stored, or the artist without one) that holds the query, its songs in the library's order, the groups
// ordered by name without its article. A row counts the group's albums (distinct shown album titles) and
// songs; a tap opens the artist's albums, by year then title, each by disc and track.
#include "app/browser/VRLSearchResultHiResLibrary.h"

#include <map>

class VLRSearchResultHiResLibraryArtist : public VRLSearchResultHiResLibrary<VRLSearchResultPushing>
{
public:
    static constexpr const char* kReuseIdentifier = "SearchArtist:HiResLibrary:VRLArtistTableViewCell";

    explicit VLRSearchResultHiResLibraryArtist(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());

    void searchByQuery(const std::optional<std::string>& query) override;
    std::shared_ptr<UITableViewCell> setupSearchTableCell(UITableView& tableView, NSInteger row) override;
    void selectSearchTableCell(NSInteger row, UIViewController* viewController) override;
    NSInteger countResult() const override { return static_cast<NSInteger>(found.size()); }

    const std::vector<SongArray>& result() const { return found; }
    /// The name a song is found and grouped by: its album artist, else its artist, as stored.
    static const std::string& artistNameOf(const SongProperty& song);
    /// _convertToAlbumDict: the songs by their shown album title, each in the given order.
    static std::map<std::string, SongArray> convertToAlbumDict(const SongArray& songs);
    /// The albums a tap on the group opens: by year (signed), then album title without its article; each
    /// album's songs by disc and track.
    static std::vector<SongArray> sortedAlbumsOf(const SongArray& group);

private:
    std::vector<SongArray> found;
};

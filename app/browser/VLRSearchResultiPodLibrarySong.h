#pragma once
// The "Songs" section while the media library is searched: the songs whose title, album title or artist holds
// the query, ordered by title without its article. A tap hands the song, as a list of that one song, to the
// importer, which plays it and announces the choice; a song that cannot be played raises the alert instead.
#include "app/browser/VRLSearchResultiPodLibrary.h"
#include "app/library/VRLSongInfo.h"

class VLRSearchResultiPodLibrarySong : public VLRSearchResult
{
public:
    static constexpr const char* kReuseIdentifier = "Search:iPodLibrary:VRLSongTableViewCell";

    void searchByQuery(const std::optional<std::string>& query) override;
    std::shared_ptr<UITableViewCell> setupSearchTableCell(UITableView& tableView, NSInteger row) override;
    void selectSearchTableCell(NSInteger row, UIViewController* viewController) override;
    NSInteger countResult() const override { return static_cast<NSInteger>(found.size()); }

    /// Song infos of the songs list kind (play order and playlist 0).
    const std::vector<VRLSongInfo>& result() const { return found; }

private:
    std::vector<VRLSongInfo> found;
};

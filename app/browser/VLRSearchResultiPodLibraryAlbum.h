#pragma once
// The "Albums" section while the media library is searched: the albums whose title holds the query (a
// compilation too), ordered by title without its article. A row reads "N songs, M min"; a tap opens the
// album's tracks screen titled with the album title.
#include "app/browser/VLRSearchResultiPodLibrary.h"

class VLRSearchResultiPodLibraryAlbum : public VLRSearchResultPushing
{
public:
    static constexpr const char* kReuseIdentifier = "Search:iPodLibrary:VRLAlbumTableViewCell";

    void searchByQuery(const std::optional<std::string>& query) override;
    std::shared_ptr<UITableViewCell> setupSearchTableCell(UITableView& tableView, NSInteger row) override;
    void selectSearchTableCell(NSInteger row, UIViewController* viewController) override;
    NSInteger countResult() const override { return static_cast<NSInteger>(found.size()); }

    const std::vector<VRLMediaList::Collection>& result() const { return found; }

private:
    std::vector<VRLMediaList::Collection> found;
};

#pragma once
// The "Compilations" section while the media library is searched: the compilation albums whose title or,
// failing that, album artist holds the query, ordered by title without its article. Rows look like album
// rows; a tap opens the album's tracks screen titled with its album artist.
#include "app/browser/VLRSearchResultiPodLibrary.h"

class VLRSearchResultiPodLibraryCompilation : public VLRSearchResultPushing
{
public:
    /// The album provider's identifier: both fill the same cells the same way.
    static constexpr const char* kReuseIdentifier = "Search:iPodLibrary:VRLAlbumTableViewCell";

    void searchByQuery(const std::optional<std::string>& query) override;
    std::shared_ptr<UITableViewCell> setupSearchTableCell(UITableView& tableView, NSInteger row) override;
    void selectSearchTableCell(NSInteger row, UIViewController* viewController) override;
    NSInteger countResult() const override { return static_cast<NSInteger>(found.size()); }

    const std::vector<VRLMediaList::Collection>& result() const { return found; }

private:
    std::vector<VRLMediaList::Collection> found;
};

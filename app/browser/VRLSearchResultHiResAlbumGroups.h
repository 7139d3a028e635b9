#pragma once
// What the hi-res "Albums" and "Compilations" search sections share: the found album groups (each by disc and
// track, the groups in album order), their rows as album cells, and a tap opening the album's tracks screen
// titled with its album artist. Each section decides which songs match and how they group.
#include "app/browser/VRLSearchResultHiResLibrary.h"

class VRLSearchResultHiResAlbumGroups : public VRLSearchResultHiResLibrary<VRLSearchResultPushing>
{
public:
    std::shared_ptr<UITableViewCell> setupSearchTableCell(UITableView& tableView, NSInteger row) override;
    void selectSearchTableCell(NSInteger row, UIViewController* viewController) override;
    NSInteger countResult() const override { return static_cast<NSInteger>(found.size()); }

    const std::vector<SongArray>& result() const { return found; }

protected:
    VRLSearchResultHiResAlbumGroups(const std::string& section, const char* reuseIdentifier, SongLibrary& library);

    /// Keeps the groups as the result: each group's songs by disc and track, the groups in album order.
    void keepAlbums(std::vector<SongArray> albums);

private:
    const char* reuse_identifier;
    std::vector<SongArray> found;
};

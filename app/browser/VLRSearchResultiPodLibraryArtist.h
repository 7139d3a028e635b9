#pragma once
// The "Artists" section while the media library is searched: one row per album artist that holds the query
// (items without an album artist are never found), ordered by name without its article. A row counts the
// artist's albums and songs; a tap opens the tracks screen of all the artist's albums.
#include "app/browser/VRLSearchResultiPodLibrary.h"

class VLRSearchResultiPodLibraryArtist : public VRLSearchResultPushing
{
public:
    static constexpr const char* kReuseIdentifier = "Search:iPodLibrary:VRLArtistTableViewCell";

    void searchByQuery(const std::optional<std::string>& query) override;
    std::shared_ptr<UITableViewCell> setupSearchTableCell(UITableView& tableView, NSInteger row) override;
    void selectSearchTableCell(NSInteger row, UIViewController* viewController) override;
    NSInteger countResult() const override { return static_cast<NSInteger>(found.size()); }

    const std::vector<VRLMediaList::Collection>& result() const { return found; }
    /// _collectAlbumsByAlbumArtist: the albums whose album artist is the name, in the query's order.
    static std::vector<VRLMediaList::Collection> collectAlbumsByAlbumArtist(const std::string& albumArtist);

private:
    std::vector<VRLMediaList::Collection> found;
};

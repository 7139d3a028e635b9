#pragma once
// What the media-library "Albums" and "Compilations" search sections share: the found album collections, their
// rows as album cells ("N songs, M min"), and a tap opening the album's tracks screen titled with the album
// title or the album artist, as the section chooses. Each section decides which albums match.
#include "app/browser/VRLSearchResultiPodLibrary.h"

class VRLSearchResultiPodAlbumCollections : public VRLSearchResultPushing
{
public:
    std::shared_ptr<UITableViewCell> setupSearchTableCell(UITableView& tableView, NSInteger row) override;
    void selectSearchTableCell(NSInteger row, UIViewController* viewController) override;
    NSInteger countResult() const override { return static_cast<NSInteger>(found.size()); }

    const std::vector<VRLMediaList::Collection>& result() const { return found; }

protected:
    /// Which text of an album titles its tracks screen.
    enum class TitleBy { AlbumTitle, AlbumArtist };

    VRLSearchResultiPodAlbumCollections(const char* reuseIdentifier, TitleBy titleBy)
        : reuse_identifier(reuseIdentifier), title_by(titleBy)
    {
    }

    void keepAlbums(std::vector<VRLMediaList::Collection> albums) { found = std::move(albums); }

private:
    const char* reuse_identifier;
    TitleBy title_by;
    std::vector<VRLMediaList::Collection> found;
};

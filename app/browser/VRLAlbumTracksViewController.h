#pragma once
// The shape of every album tracks screen, of either library: one section per album under a 96-point header with
// the album's artwork and texts, one 36-point row per track (number, title, duration, format), the track that
// plays marked in place of its number, no index and no library swipe; a deleted track's header follows at once.
// The screens say what a header and a row show, where the header artwork comes from and which track plays.
#include "app/browser/VRLAlbumTracksHeaderView.h"
#include "app/browser/VRLLibraryListViewController.h"

#include <optional>
#include <string>

class VRLAlbumTracksViewController : public VRLLibraryListViewController
{
public:
    static constexpr double kRowHeight = 36;
    static constexpr const char* kReuseIdentifier = "VRLAlbumSongTableViewCell";

    struct RowTexts {
        std::string trackNumber;
        std::string title;
        std::string duration;
        std::string format;
    };

protected:
    VRLAlbumTracksViewController();

    /// The texts of a section's header; none for a section without an album (background and line only).
    virtual std::optional<VRLAlbumTracksHeaderView::Texts> headerTexts(NSInteger section) const = 0;
    /// Starts fetching the artwork of a section's header into the view (which shows the default now).
    virtual void loadHeaderArtwork(NSInteger section, const std::shared_ptr<UIImageView>& view) = 0;
    /// The texts of a row; none out of range (the cell is then left as it is).
    virtual std::optional<RowTexts> rowTexts(const NSIndexPath& indexPath) const = 0;
    /// The row's track is the one that plays.
    virtual bool isCurrentSong(const NSIndexPath& indexPath) const = 0;

    std::optional<std::string> headTitle(NSInteger) const override { return std::nullopt; }
    double headerHeight(NSInteger) const override { return VRLAlbumTracksHeaderView::kHeight; }
    std::shared_ptr<UIView> makeHeaderView(NSInteger section) override;
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    void setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    /// The album's header shows its new song count and minutes (background and line only once it has no track).
    void didDeleteRow(const NSIndexPath& indexPath) override;
};

#pragma once
// The media-library album tracks screen: one section per album given, each under a 96-point header with the
// album's artwork, title, song count with minutes and year; one row per track with track number, title,
// duration and file format, dimmed when it cannot be played; the track that plays is marked. A tap hands every
// track of every album to the importer as an album list; a track that cannot be played raises the alert.
#include "app/browser/VRLiPodLibraryArtistsAlbumsData.h"
#include "app/browser/VRLiPodLibraryListViewController.h"

class VRLiPodLibraryArtistsAlbumsViewController
    : public VRLiPodLibraryListViewController<VRLiPodLibraryArtistsAlbumsData>
{
public:
    static constexpr double kRowHeight = 36;
    static constexpr const char* kReuseIdentifier = "VRLAlbumSongTableViewCell";

    explicit VRLiPodLibraryArtistsAlbumsViewController(std::unique_ptr<VRLiPodLibraryArtistsAlbumsData> albums);
    /// initWithAlbums: one collection per album, shown in the given order.
    static std::shared_ptr<VRLiPodLibraryArtistsAlbumsViewController> initWithAlbums(
        std::vector<VRLMediaList::Collection> albums);

    /// The albums never change after creation.
    void loadData() override {}
    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    double headerHeight(NSInteger section) const override;
    std::shared_ptr<UIView> makeHeaderView(NSInteger section) override;
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    void setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};

#pragma once
// The media-library album tracks screen: the album tracks shape filled from the media library. One section per
// album given, each under its header (artwork, title, song count with minutes, year); one row per track, dimmed
// when it cannot be played, its file format looked up in the background; the track that plays is marked. A tap
// hands every track of every album to the importer as an album list; a track that cannot be played raises the
// alert.
#include "app/browser/VRLAlbumTracksViewController.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsData.h"
#include "app/browser/VRLiPodLibraryListViewController.h"

class VRLiPodLibraryArtistsAlbumsViewController
    : public VRLiPodLibraryListViewController<VRLiPodLibraryArtistsAlbumsData, VRLAlbumTracksViewController>
{
public:
    explicit VRLiPodLibraryArtistsAlbumsViewController(std::unique_ptr<VRLiPodLibraryArtistsAlbumsData> albums);
    /// initWithAlbums: one collection per album, shown in the given order.
    static std::shared_ptr<VRLiPodLibraryArtistsAlbumsViewController>
    initWithAlbums(std::vector<VRLMediaList::Collection> albums);

    /// The albums never change after creation.
    void loadData() override {}
    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    // Every section has its header, also one without an album.
    double headerHeight(NSInteger section) const override
    {
        return VRLAlbumTracksViewController::headerHeight(section);
    }
    std::shared_ptr<UIView> makeHeaderView(NSInteger section) override
    {
        return VRLAlbumTracksViewController::makeHeaderView(section);
    }
    std::optional<VRLAlbumTracksHeaderView::Texts> headerTexts(NSInteger section) const override;
    void loadHeaderArtwork(NSInteger section, const std::shared_ptr<UIImageView>& view) override;
    std::optional<RowTexts> rowTexts(const NSIndexPath& indexPath) const override;
    bool isCurrentSong(const NSIndexPath& indexPath) const override;
    /// The shape's texts, then the dimming and the format look-up of the track.
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};

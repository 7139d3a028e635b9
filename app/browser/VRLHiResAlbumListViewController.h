#pragma once
// A hi-res list of albums (the Albums page and the compilations list): album rows in sections with the index
// bar, each with its artwork, album artist and a description; the album that plays from an album list marked;
// an album's files deleted by swipe; a tap opens the album's tracks. Each list gives its data, the way it
// describes an album and its default artwork.
#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLHiResListPush.h"
#include "app/browser/VRLHiResListViewController.h"

#include <memory>
#include <optional>
#include <string>

template <typename Data> class VRLHiResAlbumListViewController : public VRLHiResListViewController<Data>
{
public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kReuseIdentifier = "VRLAlbumTableViewCell";

    void selectTableByIndex(const NSIndexPath& indexPath) override
    {
        if (const std::optional<VRLHiResPushRequest> request =
                this->data().selectTableByIndex(indexPath.section(), indexPath.row()))
            this->pushChild(VRLHiResListPush::makeScreen(*request, this->data().library()), request->title);
    }

protected:
    VRLHiResAlbumListViewController(std::unique_ptr<Data> data, const VRLLibraryListViewController::Options& options,
                                    std::string artworkName)
        : VRLHiResListViewController<Data>(std::move(data), options), defaultArtwork(std::move(artworkName))
    {
    }

    /// The options every album list starts from: album rows with their now-playing marks.
    static VRLLibraryListViewController::Options albumListOptions()
    {
        VRLLibraryListViewController::Options options;
        options.rowHeight = kRowHeight;
        options.reuseIdentifier = kReuseIdentifier;
        options.cellStyle = UITableViewCellStyleSubtitle;
        options.nowPlayingMarks = true;
        return options;
    }

    /// The description line of the album at the row.
    virtual std::string descriptionOf(const AlbumProperty& album, const NSIndexPath& indexPath) const = 0;

    std::shared_ptr<UITableViewCell> makeCell() override
    {
        return VRLAlbumTableViewCell::create(UITableViewCellStyleSubtitle, kReuseIdentifier);
    }

    void setupCell(UITableViewCell& base, const NSIndexPath& indexPath) override
    {
        auto& cell = static_cast<VRLAlbumTableViewCell&>(base);
        const AlbumProperty* album = this->data().retrieveAlbumByNSIndexPath(indexPath.section(), indexPath.row());
        if (album == nullptr)
            return;
        SongPropertyPtr rep = album->representativeSong();
        cell.albumTitleLabel()->setText(rep != nullptr ? rep->validatedAlbumTitle() : std::string());
        cell.albumArtistLabel()->setText(rep != nullptr ? rep->validatedAlbumArtist() : std::string());
        cell.descriptionLabel()->setText(descriptionOf(*album, indexPath));
        this->loadArtwork(cell.artworkTicket(), cell.artwork(), rep.get(), defaultArtwork, true, false);
    }

    void setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath) override
    {
        // No album at the row leaves the mark as it is.
        if (const std::optional<bool> mark = this->data().isNowPlaying(indexPath.section(), indexPath.row()))
            static_cast<VRLAlbumTableViewCell&>(cell).setNowPlaying(*mark);
    }

    bool isDeletable(const NSIndexPath& indexPath) const override
    {
        return this->data().isDeletableAlbum(indexPath.section(), indexPath.row());
    }

    bool deleteRow(const NSIndexPath& indexPath) override
    {
        return this->data().deleteAlbum(indexPath.section(), indexPath.row());
    }

private:
    std::string defaultArtwork;
};

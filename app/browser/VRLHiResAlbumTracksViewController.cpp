#include "app/browser/VRLHiResAlbumTracksViewController.h"

#include "app/browser/VRLAlbumSongTableViewCell.h"
#include "app/browser/VRLAlbumTracksHeaderView.h"

#include "platform/dispatch/Dispatch.h"

namespace
{

VRLLibraryListViewController::Options albumTracksOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLHiResAlbumTracksViewController::kRowHeight;
    options.reuseIdentifier = VRLHiResAlbumTracksViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleValue1;
    options.nowPlayingMarks = true;
    return options;
}

} // namespace

VRLHiResAlbumTracksViewController::VRLHiResAlbumTracksViewController(SongLibrary& library,
                                                                     VRLHiResAlbumTracksData::Variant variant,
                                                                     const std::vector<SongArray>& albums)
    : VRLHiResListViewController(std::make_unique<VRLHiResAlbumTracksData>(library, variant, albums),
                                 albumTracksOptions())
{
}

std::shared_ptr<UIView> VRLHiResAlbumTracksViewController::makeHeaderView(NSInteger section)
{
    const VRLHiResAlbumTracksData::HeaderTexts texts = data().headerTexts(section);
    std::optional<VRLAlbumTracksHeaderView::Texts> shown;
    if (texts.hasAlbum)
        shown = VRLAlbumTracksHeaderView::Texts{texts.albumTitle, texts.albumArtist, texts.songCountAndMinutes,
                                                texts.year};
    VRLAlbumTracksHeaderView::Header header =
        VRLAlbumTracksHeaderView::make(view()->bounds().size.width, data().heightForHeader(section), shown);

    SongPropertyPtr first = data().headerSong(section);
    if (header.artwork != nullptr && first != nullptr) {
        // The image view is touched only on the main thread; the queue only asks whether it still exists.
        std::weak_ptr<UIImageView> weakView = header.artwork;
        const CGSize size = header.artwork->frame().size;
        SongLibrary* lib = &data().library();
        data().serialQueue().async([weakView, first, size, lib] {
            if (weakView.expired())
                return;
            juce::Image image = lib->retrieveSongArtwork(first->identifier(), ArtworkSize{size.width, size.height});
            if (!image.isValid())
                return;
            dispatch::mainQueue().async([weakView, image, size] {
                if (std::shared_ptr<UIImageView> artwork = weakView.lock())
                    artwork->setImage(UIImage::imageWithJuceImage(image, imageScale(image, size)));
            });
        });
    }
    return header.view;
}

std::shared_ptr<UITableViewCell> VRLHiResAlbumTracksViewController::makeCell()
{
    return VRLAlbumSongTableViewCell::create(UITableViewCellStyleValue1, kReuseIdentifier);
}

void VRLHiResAlbumTracksViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    auto& cell = static_cast<VRLAlbumSongTableViewCell&>(base);
    const std::optional<VRLHiResAlbumTracksData::RowTexts> texts =
        data().rowTexts(indexPath.section(), indexPath.row());
    if (!texts.has_value())
        return;
    cell.songTitleLabel()->setText(texts->title);
    cell.trackNumberLabel()->setText(texts->trackNumber);
    cell.durationLabel()->setText(texts->duration);
    cell.formatLabel()->setText(texts->format);
    cell.layoutLabels();
}

void VRLHiResAlbumTracksViewController::setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath)
{
    static_cast<VRLAlbumSongTableViewCell&>(cell).setNowPlaying(
        data().isCurrentSong(indexPath.section(), indexPath.row()));
}

bool VRLHiResAlbumTracksViewController::isDeletable(const NSIndexPath& indexPath) const
{
    return data().isDeletableSong(indexPath.section(), indexPath.row());
}

bool VRLHiResAlbumTracksViewController::deleteRow(const NSIndexPath& indexPath)
{
    return data().deleteSong(indexPath.section(), indexPath.row());
}

void VRLHiResAlbumTracksViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    data().selectTableByIndexPath(indexPath.section(), indexPath.row());
}

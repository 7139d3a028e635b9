#include "app/browser/VRLHiResAlbumTracksViewController.h"

#include "app/host/VRLHost.h"

#include "platform/dispatch/Dispatch.h"

VRLHiResAlbumTracksViewController::VRLHiResAlbumTracksViewController(SongLibrary& library,
                                                                     VRLHiResAlbumTracksData::Variant variant,
                                                                     const std::vector<SongArray>& albums)
    : VRLHiResListViewController(
          std::make_unique<VRLHiResAlbumTracksData>(library, VRLHost::getInstance(), variant, albums))
{
}

std::optional<VRLAlbumTracksHeaderView::Texts> VRLHiResAlbumTracksViewController::headerTexts(NSInteger section) const
{
    VRLHiResAlbumTracksData::HeaderTexts texts = data().headerTexts(section);
    if (!texts.hasAlbum)
        return std::nullopt;
    return VRLAlbumTracksHeaderView::Texts{std::move(texts.albumTitle), std::move(texts.albumArtist),
                                           std::move(texts.songCountAndMinutes), std::move(texts.year)};
}

void VRLHiResAlbumTracksViewController::loadHeaderArtwork(NSInteger section, const std::shared_ptr<UIImageView>& view)
{
    SongPropertyPtr first = data().headerSong(section);
    if (first == nullptr)
        return;
    // The image view is touched only on the main thread; the queue only asks whether it still exists. A header
    // made again after scrolling is a new view with a look-up of its own.
    std::weak_ptr<UIImageView> weakView = view;
    const CGSize size = view->frame().size;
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

std::optional<VRLAlbumTracksViewController::RowTexts>
VRLHiResAlbumTracksViewController::rowTexts(const NSIndexPath& indexPath) const
{
    std::optional<VRLHiResAlbumTracksData::RowTexts> texts = data().rowTexts(indexPath.section(), indexPath.row());
    if (!texts.has_value())
        return std::nullopt;
    return RowTexts{std::move(texts->trackNumber), std::move(texts->title), std::move(texts->duration),
                    std::move(texts->format)};
}

bool VRLHiResAlbumTracksViewController::isCurrentSong(const NSIndexPath& indexPath) const
{
    return data().isCurrentSong(indexPath.section(), indexPath.row());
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

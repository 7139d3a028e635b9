/*
 * Fills song, album and artist cells from hi-res songs or media-library items. The hi-res fillers
 * set the texts at once and end in one shared artwork loader, which shows a default picture, takes
 * a ticket from the holder and leaves the fetch to the queue. The media-library fillers set texts
 * and picture within the same call. An album or artist filler that lacks the song or item it
 * describes returns before touching the cell, so a reused cell then keeps its former contents.
 */
#include "app/browser/VRLSearchResultCells.h"

#include "app/browser/VRLListTexts.h"
#include "app/browser/VRLMediaListData.h"
#include "app/library/MPMediaItemNelto.h"
#include "app/library/VRLArtworkRetriever.h"

#include "platform/ui/UIImage.h"

#include <algorithm>

namespace VRLSearchResultCells
{

void loadHiResArtwork(const std::shared_ptr<VRLArtworkTicket>& holder, const std::shared_ptr<UIImageView>& view,
                      const SongProperty& song, const std::string& defaultImage, dispatch::Queue& queue,
                      SongLibrary& library)
{
    view->setImage(UIImage::imageNamed(defaultImage));
    const VRLArtworkTicket::Ticket ticket = holder->issue(song.identifier());
    // Read now and captured, so that the fetch and the scale worked out in the callback use the
    // same size, even if the view is laid out anew in between.
    const CGSize size = view->bounds().size;
    // The callback holds the view weakly: a pending fetch does not keep it alive, and a view gone
    // by then is skipped.
    std::weak_ptr<UIImageView> weakView = view;
    VRLArtworkTicket::request(holder, ticket, queue, library, ArtworkSize{size.width, size.height}, juce::Image(),
                              [weakView, size](const juce::Image& image) {
                                  std::shared_ptr<UIImageView> v = weakView.lock();
                                  if (v == nullptr)
                                      return;
                                  // Pixels per point, so that the picture comes out as wide as the
                                  // view: 180 pixels for a 60 point view give scale 3. The floor
                                  // of 1 leaves a 40 pixel picture at its own size instead of
                                  // scale 0.67, and a zero width on either side gives 1 rather
                                  // than a division by zero or a zero scale.
                                  const double scale = size.width > 0 && image.getWidth() > 0
                                                           ? std::max(1.0, image.getWidth() / size.width)
                                                           : 1.0;
                                  v->setImage(UIImage::imageWithJuceImage(image, scale));
                              });
}

void fillHiResSong(VRLSongTableViewCell& cell, const std::shared_ptr<VRLArtworkTicket>& holder,
                   const SongProperty& song, dispatch::Queue& queue, SongLibrary& library)
{
    cell.songTitleLabel()->setText(song.title());
    cell.formatLabel()->setText(song.format());
    cell.artistLabel()->setText(song.validatedArtist());
    cell.albumLabel()->setText(song.validatedAlbumTitle());
    cell.layoutLabels();
    loadHiResArtwork(holder, cell.artwork(), song, "ArtworkSongs", queue, library);
}

void fillHiResAlbum(VRLAlbumTableViewCell& cell, const SongArray& album, dispatch::Queue& queue, SongLibrary& library)
{
    if (album.empty() || album.front() == nullptr)
        return;
    const SongProperty& first = *album.front();
    // The row shows the playing time of the whole group, while its texts and artwork come from the
    // first song alone.
    double seconds = 0;
    for (const SongPropertyPtr& song : album)
        seconds += song->playbackDuration();
    cell.albumTitleLabel()->setText(first.validatedAlbumTitle());
    cell.albumArtistLabel()->setText(first.validatedAlbumArtist());
    cell.descriptionLabel()->setText(VRLListTexts::songCountAndMinutes(static_cast<int64_t>(album.size()), seconds));
    loadHiResArtwork(cell.artworkTicket(), cell.artwork(), first, "ArtworkAlbums", queue, library);
}

void fillHiResArtist(VRLArtistTableViewCell& cell, const std::string& name, const std::string& description,
                     const SongProperty& first, dispatch::Queue& queue, SongLibrary& library)
{
    cell.artistLabel()->setText(name);
    cell.descriptionLabel()->setText(description);
    loadHiResArtwork(cell.artworkTicket(), cell.artwork(), first, "ArtworkArtists", queue, library);
}

std::shared_ptr<UIImage> mediaArtwork(const MPMediaItem* item)
{
    const juce::Image image = VRLMediaList::rowArtwork(item, &VRLArtworkRetriever::defaultArtworkSongs);
    // The default was already tried inside rowArtwork, so an invalid image means there is neither;
    // the null returned here then clears the picture of a reused cell.
    if (!image.isValid())
        return nullptr;
    // The same scale rule as for hi-res artwork, with the fixed row width of 60 points: 120 pixels
    // give 2, 45 pixels stay at 1.
    return UIImage::imageWithJuceImage(image, std::max(1.0, image.getWidth() / 60.0));
}

void fillMediaSong(VRLSongTableViewCell& cell, const MPMediaItem& item)
{
    cell.songTitleLabel()->setText(MPMediaItemNelto::validatedTitle(item));
    cell.formatLabel()->setText(MPMediaItemNelto::format(item));
    cell.artistLabel()->setText(MPMediaItemNelto::validatedArtist(item));
    cell.albumLabel()->setText(MPMediaItemNelto::validatedAlbumTitle(item));
    cell.layoutLabels();
    cell.artwork()->setImage(mediaArtwork(&item));
    // Set on each fill, for playable and unplayable songs alike, because a reused cell would
    // otherwise keep the state of its former row.
    cell.setPlayable(MPMediaItemNelto::isExportable(item));
}

void fillMediaAlbum(VRLAlbumTableViewCell& cell, const MPMediaItemCollection& album)
{
    const std::shared_ptr<MPMediaItem> rep = album.representativeItem();
    if (rep == nullptr)
        return;
    cell.albumTitleLabel()->setText(MPMediaItemNelto::validatedAlbumTitle(*rep));
    cell.albumArtistLabel()->setText(MPMediaItemNelto::validatedAlbumArtist(*rep));
    cell.descriptionLabel()->setText(VRLMediaList::songsAndMinutes(album.items()));
    cell.artwork()->setImage(mediaArtwork(rep.get()));
}

void fillMediaArtist(VRLArtistTableViewCell& cell, const MPMediaItemCollection& artist, const std::string& description)
{
    const std::shared_ptr<MPMediaItem> rep = artist.representativeItem();
    if (rep == nullptr)
        return;
    cell.artistLabel()->setText(MPMediaItemNelto::validatedAlbumArtist(*rep));
    cell.descriptionLabel()->setText(description);
    cell.artwork()->setImage(mediaArtwork(rep.get()));
}

} // namespace VRLSearchResultCells

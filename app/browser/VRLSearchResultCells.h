#pragma once
// The rows of the search results, written once for the providers of both libraries: a cell dequeued by its
// reuse identifier or made and prepared once (clear background, no accessory, no separator inset), and the
// fillers of the song, album and artist rows. Hi-res rows show the default artwork at once and fetch the
// song's own on the provider's serial queue through the cell's artwork ticket, so a cell reused for another
// row never shows the picture of the row it left; media-library rows read their artwork synchronously.
#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLSongTableViewCell.h"
#include "app/library/SongLibrary.h"
#include "app/library/SongProperty.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaItemCollection.h"
#include "platform/ui/UITableView.h"

#include <memory>
#include <string>

namespace VRLSearchResultCells
{

/// The cell under the identifier, or a new one of the style made ready for the search table.
template <typename Cell>
std::shared_ptr<Cell> dequeue(UITableView& table, UITableViewCellStyle style, const std::string& identifier)
{
    std::shared_ptr<Cell> cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (cell == nullptr) {
        cell = Cell::create(style, identifier);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->setAccessoryType(UITableViewCellAccessoryNone);
        cell->setSeparatorInset(UIEdgeInsetsZero);
    }
    return cell;
}

/// Shows the named default image in the view, then fetches the song's artwork on the queue at the view's size
/// and shows it only while the holder still carries the ticket issued here. No image leaves the default.
void loadHiResArtwork(const std::shared_ptr<VRLArtworkTicket>& holder, const std::shared_ptr<UIImageView>& view,
                      const SongProperty& song, const std::string& defaultImage, dispatch::Queue& queue,
                      SongLibrary& library);

/// A hi-res song row: title, format, artist, album, artwork.
void fillHiResSong(VRLSongTableViewCell& cell, const std::shared_ptr<VRLArtworkTicket>& holder,
                   const SongProperty& song, dispatch::Queue& queue, SongLibrary& library);
/// A hi-res album row from its songs (the first gives title, artist and artwork): "N songs, M min".
void fillHiResAlbum(VRLAlbumTableViewCell& cell, const SongArray& album, dispatch::Queue& queue, SongLibrary& library);
/// A hi-res artist row: the name, the description and the artwork of the first song.
void fillHiResArtist(VRLArtistTableViewCell& cell, const std::string& name, const std::string& description,
                     const SongProperty& first, dispatch::Queue& queue, SongLibrary& library);

/// The artwork of a media-library row at 60 x 60 points, or the default song artwork (for every kind of row).
std::shared_ptr<UIImage> mediaArtwork(const MPMediaItem* item);
/// A media-library song row: title, format (read from the file now), artist, album, artwork, playable.
void fillMediaSong(VRLSongTableViewCell& cell, const MPMediaItem& item);
/// A media-library album row: title, album artist, "N songs, M min", artwork of the representative item.
void fillMediaAlbum(VRLAlbumTableViewCell& cell, const MPMediaItemCollection& album);
/// A media-library artist row: the album artist, the description given, artwork of the representative item.
void fillMediaArtist(VRLArtistTableViewCell& cell, const MPMediaItemCollection& artist, const std::string& description);

} // namespace VRLSearchResultCells

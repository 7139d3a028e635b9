#pragma once
// A song row: artwork, title, artist and album on one line, and the format at the right. The "NowPlaying" mark
// covers the artwork while the song plays; a song that cannot be played is dimmed to 0.6. Every frame comes from
// the content view's bounds, so the same cell serves rows of any height.
#include "app/browser/VRLArtworkTicket.h"

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

#include <memory>
#include <string>

class VRLSongTableViewCell : public UITableViewCell
{
public:
    VRLSongTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    static std::shared_ptr<VRLSongTableViewCell> create(UITableViewCellStyle style, const std::string& identifier)
    {
        return std::make_shared<VRLSongTableViewCell>(style, identifier);
    }

    bool nowPlaying() const { return isNowPlaying; }
    /// Stores the flag and shows or hides the mark.
    void setNowPlaying(bool value);
    bool playable() const { return isPlayable; }
    /// Stores the flag and dims the content (not the mark) when false.
    void setPlayable(bool value);

    /// The mark follows nowPlaying.
    void update();
    /// Content alpha 1.0 while playable, 0.6 otherwise.
    void updateAlpha();
    /// Sets every frame again; called after a text changes, as some labels are sized to their text.
    void layoutLabels();
    void layoutSubviews() override;

    CGRect calcArtworkViewFrame() const;
    CGRect calcTitleLabelFrame() const;
    CGRect calcFormatLabelFrame() const;
    CGRect calcArtistLabelFrame() const;
    CGRect calcAlbumLabelFrame() const;
    CGRect calcNowPlayingViewFrame() const;

    const std::shared_ptr<UILabel>& songTitleLabel() const { return title; }
    const std::shared_ptr<UILabel>& formatLabel() const { return format; }
    const std::shared_ptr<UILabel>& artistLabel() const { return artist; }
    const std::shared_ptr<UILabel>& albumLabel() const { return album; }
    const std::shared_ptr<UIImageView>& artwork() const { return artworkView; }
    const std::shared_ptr<UIImageView>& nowPlayingView() const { return nowPlayingImage; }

    /// The row whose artwork the cell waits for (a new ticket with every fill).
    const std::shared_ptr<VRLArtworkTicket>& artworkTicket() const { return ticket; }

private:
    bool isNowPlaying = false;
    bool isPlayable = true;
    std::shared_ptr<UILabel> title, format, artist, album;
    std::shared_ptr<UIImageView> artworkView, nowPlayingImage;
    std::shared_ptr<VRLArtworkTicket> ticket = std::make_shared<VRLArtworkTicket>();
};

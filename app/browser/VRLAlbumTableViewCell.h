#pragma once
// An album row: artwork, then the album title, the album artist and a description line. The "NowPlaying" mark
// covers the artwork while the album plays. Every frame comes from the content view's bounds.
#include "app/browser/VRLArtworkTicket.h"

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

#include <memory>
#include <string>

class VRLAlbumTableViewCell : public UITableViewCell
{
public:
    VRLAlbumTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    static std::shared_ptr<VRLAlbumTableViewCell> create(UITableViewCellStyle style, const std::string& identifier)
    {
        return std::make_shared<VRLAlbumTableViewCell>(style, identifier);
    }

    bool nowPlaying() const { return isNowPlaying; }
    void setNowPlaying(bool value);
    /// The mark follows nowPlaying.
    void update();
    void layoutSubviews() override;

    CGRect calcArtworkViewFrame() const;
    CGRect calcAlbumLabelFrame() const;
    CGRect calcArtistLabelFrame() const;
    CGRect calcDescriptionLabelFrame() const;
    CGRect calcNowPlayingViewFrame() const;

    const std::shared_ptr<UIImageView>& artwork() const { return artworkView; }
    const std::shared_ptr<UILabel>& albumTitleLabel() const { return albumTitle; }
    const std::shared_ptr<UILabel>& albumArtistLabel() const { return albumArtist; }
    const std::shared_ptr<UILabel>& descriptionLabel() const { return description; }
    const std::shared_ptr<UIImageView>& nowPlayingView() const { return nowPlayingImage; }

    const std::shared_ptr<VRLArtworkTicket>& artworkTicket() const { return ticket; }

private:
    /// The text column's left edge and width.
    std::pair<double, double> textColumn() const;

    bool isNowPlaying = false;
    std::shared_ptr<UIImageView> artworkView, nowPlayingImage;
    std::shared_ptr<UILabel> albumTitle, albumArtist, description;
    std::shared_ptr<VRLArtworkTicket> ticket = std::make_shared<VRLArtworkTicket>();
};

#pragma once
// A track of an album: track number, title, format and duration. While the track plays the "NowPlaying" mark
// takes the track number's place; a track that cannot be played is dimmed to 0.6. Every frame comes from the
// content view's bounds.
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

#include <memory>
#include <string>

class VRLAlbumSongTableViewCell : public UITableViewCell
{
public:
    VRLAlbumSongTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    static std::shared_ptr<VRLAlbumSongTableViewCell> create(UITableViewCellStyle style, const std::string& identifier)
    {
        return std::make_shared<VRLAlbumSongTableViewCell>(style, identifier);
    }

    bool nowPlaying() const { return isNowPlaying; }
    void setNowPlaying(bool value);
    bool playable() const { return isPlayable; }
    void setPlayable(bool value);

    /// The mark follows nowPlaying and the track number shows only without it.
    void update();
    /// Content alpha 1.0 while playable, 0.6 otherwise.
    void updateAlpha();
    /// Sets every frame again; called after a text changes (the format label is sized to its text).
    void layoutLabels();
    void layoutSubviews() override;

    CGRect calcTrackNumberLabelFrame() const;
    CGRect calcTitleLabelFrame() const;
    CGRect calcDurationLabelFrame() const;
    CGRect calcFormatLabelFrame() const;
    CGRect calcNowPlayingViewFrame() const;

    const std::shared_ptr<UILabel>& trackNumberLabel() const { return trackNumber; }
    const std::shared_ptr<UILabel>& songTitleLabel() const { return title; }
    const std::shared_ptr<UILabel>& durationLabel() const { return duration; }
    const std::shared_ptr<UILabel>& formatLabel() const { return format; }
    const std::shared_ptr<UIImageView>& nowPlayingView() const { return nowPlayingImage; }

private:
    bool isNowPlaying = false;
    bool isPlayable = true;
    std::shared_ptr<UIImageView> nowPlayingImage;
    std::shared_ptr<UILabel> trackNumber, title, duration, format;
};

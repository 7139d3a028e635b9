#pragma once
// A row that stands for a set of songs by a name (artist, genre, composer, format, sample rate): artwork, the
// name and a description line, centred on the row. Every frame comes from the content view's bounds.
#include "app/browser/VRLArtworkTicket.h"

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

#include <memory>
#include <string>

class VRLArtistTableViewCell : public UITableViewCell
{
public:
    VRLArtistTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    static std::shared_ptr<VRLArtistTableViewCell> create(UITableViewCellStyle style, const std::string& identifier)
    {
        return std::make_shared<VRLArtistTableViewCell>(style, identifier);
    }

    void layoutSubviews() override;

    CGRect calcArtworkViewFrame() const;
    /// The block that holds the name and the description, centred on the row.
    CGRect calcLabelFrame() const;
    CGRect calcArtistLabelFrame() const;
    CGRect calcDescriptionLabelFrame() const;

    const std::shared_ptr<UILabel>& artistLabel() const { return artist; }
    const std::shared_ptr<UILabel>& descriptionLabel() const { return description; }
    const std::shared_ptr<UIImageView>& artwork() const { return artworkView; }

    const std::shared_ptr<VRLArtworkTicket>& artworkTicket() const { return ticket; }

private:
    std::shared_ptr<UILabel> artist, description;
    std::shared_ptr<UIImageView> artworkView;
    std::shared_ptr<VRLArtworkTicket> ticket = std::make_shared<VRLArtworkTicket>();
};

#pragma once
// The 96-point header that opens an album on the album tracks screens: the artwork at the left, then the album
// title, the album artist (on the screens reached from formats and sample rates), the song count with minutes,
// and the year; a 1-point line at the bottom. A section without an album shows only the background and the line.
// The header is opaque, so the rows that scroll under it while it is pinned stay hidden.
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <optional>
#include <string>

namespace VRLAlbumTracksHeaderView
{

inline constexpr double kHeight = 96.0;

struct Texts {
    std::string albumTitle;
    /// Shown (with the lines below it moved down) only when set.
    std::optional<std::string> albumArtist;
    std::string songCountAndMinutes;
    std::optional<std::string> year;
};

struct Header {
    std::shared_ptr<UIView> view;
    /// The artwork view showing the default album image; null for a section without an album.
    std::shared_ptr<UIImageView> artwork;
};

/// A header of the width and height; texts none for a section without an album.
Header make(double width, double height, const std::optional<Texts>& texts);
/// Shows new texts in a header that make built (its album lost a song): the lines are laid out again, the artwork
/// keeps its picture. Gives the artwork view, new when the header had none; null for texts none (background and
/// line only).
std::shared_ptr<UIImageView> update(UIView& header, const std::optional<Texts>& texts);

} // namespace VRLAlbumTracksHeaderView

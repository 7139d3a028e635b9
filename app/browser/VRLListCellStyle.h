#pragma once
// What the browser's table cells share: the blue of their main texts, their labels and artwork views as they are
// set up at creation, the "NowPlaying" mark, the alpha of a song that cannot be played, and the width a label
// takes for its text.
#include "app/shell/VRLBrowserTheme.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <memory>
#include <string>

namespace VRLListCellStyle
{

/// The alpha of the content of a row that cannot be played.
inline constexpr double kDimmedAlpha = 0.6;

/// Titles and names: 78, 184, 236.
UIColor titleColor();
/// A label in the named font and colour.
std::shared_ptr<UILabel> label(const std::string& fontName, double size, const UIColor& color);
/// Artwork: aspect-fill, clipped to its bounds.
std::shared_ptr<UIImageView> artworkView();
/// The "NowPlaying" image, aspect-fit; over black at alpha 0.6 when shaded (it then covers artwork).
std::shared_ptr<UIImageView> nowPlayingView(bool shaded);
/// The width the label takes for its text on one line.
double fittedWidth(const UILabel& label);

} // namespace VRLListCellStyle

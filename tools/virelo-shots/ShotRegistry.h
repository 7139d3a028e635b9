#pragma once
// The screens virelo-shots renders: a name and a function that builds the screen's view at a size in points
// (with generated data). Adding a screen is one line in ShotRegistry.cpp.
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace virelo::shots
{

struct Shot {
    std::string name;
    std::function<std::shared_ptr<UIView>(CGSize size)> make;
};

const std::vector<Shot>& allShots();

/// A composed view of the screen layer's parts (labels in the mapped fonts, Japanese text, a glowing arc, a
/// gradient, a rounded clip, a tinted template image, a text view and the activity indicator).
std::shared_ptr<UIView> makeSampleView(CGSize size);
/// The equaliser's band background with its curve, on and off.
std::shared_ptr<UIView> makeEQCurveView(CGSize size);
/// Auto-scrolling labels: a text that fits, long texts still and while scrolling, in English and Japanese.
std::shared_ptr<UIView> makeAutoScrollLabelView(CGSize size);
/// The player screen over the real host and a generated song: paused, playing, with the share picker open and
/// with the compose sheet.
std::shared_ptr<UIView> makePlayerPausedView(CGSize size);
std::shared_ptr<UIView> makePlayerPlayingView(CGSize size);
std::shared_ptr<UIView> makePlayerShareView(CGSize size);
std::shared_ptr<UIView> makePlayerComposeView(CGSize size);
/// Stops the player shots' host and removes their data folder (before JUCE shuts down).
void releasePlayerShots();

} // namespace virelo::shots

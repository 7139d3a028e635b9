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
/// Navigation bars: the first screen's items, a pushed screen with its back button and a disabled item, the
/// default bar with a chevron-only back button.
std::shared_ptr<UIView> makeNavigationView(CGSize size);
/// Popovers: a list above a button (arrow down) and a white one left of another (arrow right).
std::shared_ptr<UIView> makePopoverView(CGSize size);
/// The equaliser's band background with its curve, on and off.
std::shared_ptr<UIView> makeEQCurveView(CGSize size);
/// Auto-scrolling labels: a text that fits, long texts still and while scrolling, in English and Japanese.
std::shared_ptr<UIView> makeAutoScrollLabelView(CGSize size);
/// A tab bar controller of five pages with original-colour images, one tab disabled, the third selected.
std::shared_ptr<UIView> makeTabBarView(CGSize size);
/// An alert of two buttons (cancel and destructive) over the tab bar screen.
std::shared_ptr<UIView> makeAlertView(CGSize size);
/// An alert with a text field being edited and three stacked buttons.
std::shared_ptr<UIView> makeTextFieldAlertView(CGSize size);
/// The audio settings screen on the null PCM (the single channel pair's row disabled).
std::shared_ptr<UIView> makeAudioSettingsView(CGSize size);
/// The audio settings screen dimmed by the re-scan overlay with its spinner.
std::shared_ptr<UIView> makeAudioSettingsRescanView(CGSize size);
/// The sample-rate value list: the checkmark on the rate in force, a rate that may not be chosen dimmed.
std::shared_ptr<UIView> makeSettingValuesView(CGSize size);
/// The tutorial's first page with its five dots.
std::shared_ptr<UIView> makeTutorialView(CGSize size);
/// Five pages with dots, caught half way through a turn from the second page to the third.
std::shared_ptr<UIView> makePageView(CGSize size);
/// The hi-res songs page, with a row marked as playing.
std::shared_ptr<UIView> makeHiResSongsView(CGSize size);
/// The hi-res albums page.
std::shared_ptr<UIView> makeHiResAlbumsView(CGSize size);
/// The hi-res artists page.
std::shared_ptr<UIView> makeHiResArtistsView(CGSize size);
/// An album tracks screen (the formats variant, with the album artist in its headers).
std::shared_ptr<UIView> makeAlbumTracksView(CGSize size);
/// The full-screen artwork page: filling and fitting its artwork, veiled while paused, and dragged partway
/// toward the next song.
std::shared_ptr<UIView> makeFullscreenArtworkView(CGSize size);
/// A tab bar controller of five pages with original-colour images, one tab disabled, the third selected.
std::shared_ptr<UIView> makeTabBarView(CGSize size);
/// An alert of two buttons (cancel and destructive) over the tab bar screen.
std::shared_ptr<UIView> makeAlertView(CGSize size);
/// An alert with a text field being edited and three stacked buttons.
std::shared_ptr<UIView> makeTextFieldAlertView(CGSize size);
/// Five pages with dots, caught half way through a turn from the second page to the third.
std::shared_ptr<UIView> makePageView(CGSize size);
/// The player screen over the real host and a generated song: paused, playing, with the share picker open and
/// with the compose sheet.
std::shared_ptr<UIView> makePlayerPausedView(CGSize size);
std::shared_ptr<UIView> makePlayerPlayingView(CGSize size);
std::shared_ptr<UIView> makePlayerShareView(CGSize size);
std::shared_ptr<UIView> makePlayerComposeView(CGSize size);
/// Stops the player shots' host and removes their data folder (before JUCE shuts down).
void releasePlayerShots();

} // namespace virelo::shots

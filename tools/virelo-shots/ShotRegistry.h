#pragma once
// The screens virelo-shots renders: a name and a function that builds the screen's view at a size in points
// (with generated data). Adding a screen is one line in ShotRegistry.cpp.
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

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

/// The screen in a navigation controller in a window of the size, laid out; the screens and windows stay alive
/// for the run, as the rendered views ask their tables' sources while drawing.
std::shared_ptr<UIView> showInWindow(const std::shared_ptr<UIViewController>& screen, CGSize size);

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
/// The equaliser screen with a preset applied: on, off, and not usable (the output bypasses the equaliser).
std::shared_ptr<UIView> makeEQScreenOn(CGSize size);
std::shared_ptr<UIView> makeEQScreenOff(CGSize size);
std::shared_ptr<UIView> makeEQScreenNotUsable(CGSize size);
/// The equaliser screen with its preset list open in a popover above the preset button.
std::shared_ptr<UIView> makeEQPresetsPopover(CGSize size);
/// The equaliser screen asking for a new user preset's name.
std::shared_ptr<UIView> makeEQCreatePresetAlert(CGSize size);
/// The gain knob at -12, 0 and +12 dB, on (top row) and off (bottom row).
std::shared_ptr<UIView> makeGainKnobView(CGSize size);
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
/// The audio settings screen warning before DSD over PCM ("Auto" chosen as the sample rate).
std::shared_ptr<UIView> makeAudioSettingsDopAlertView(CGSize size);
/// The sample-rate value list: the checkmark on the rate in force, a rate that may not be chosen dimmed.
std::shared_ptr<UIView> makeSettingValuesView(CGSize size);
/// The tutorial's first page with its five dots.
std::shared_ptr<UIView> makeTutorialView(CGSize size);
/// Five pages with dots, caught half way through a turn from the second page to the third.
std::shared_ptr<UIView> makePageView(CGSize size);
/// The hi-res songs page, with a row marked as playing.
std::shared_ptr<UIView> makeHiResSongsView(CGSize size);
/// The hi-res songs page with the row beside the middle of the index swiped open to its "Delete" button.
std::shared_ptr<UIView> makeHiResSongsDeleteView(CGSize size);
/// The hi-res albums page.
std::shared_ptr<UIView> makeHiResAlbumsView(CGSize size);
/// The hi-res artists page.
std::shared_ptr<UIView> makeHiResArtistsView(CGSize size);
/// An album tracks screen (the formats variant, with the album artist in its headers).
std::shared_ptr<UIView> makeAlbumTracksView(CGSize size);
/// The search results over a generated hi-res library, searched for "blue": from the top, and scrolled to the
/// compilations at the end.
std::shared_ptr<UIView> makeSearchResultsView(CGSize size);
std::shared_ptr<UIView> makeSearchResultsEndView(CGSize size);
/// The full-screen artwork page: filling and fitting its artwork, veiled while paused, and dragged partway
/// toward the next song.
std::shared_ptr<UIView> makeFullscreenArtworkView(CGSize size);
/// A tab bar controller of five pages with original-colour images, one tab disabled, the third selected.
/// An alert of two buttons (cancel and destructive) over the tab bar screen.
/// An alert with a text field being edited and three stacked buttons.
/// Five pages with dots, caught half way through a turn from the second page to the third.
/// The player screen over the real host and a generated song: paused, playing, with the share picker open and
/// with the compose sheet.
std::shared_ptr<UIView> makePlayerPausedView(CGSize size);
std::shared_ptr<UIView> makePlayerPlayingView(CGSize size);
std::shared_ptr<UIView> makePlayerShareView(CGSize size);
std::shared_ptr<UIView> makePlayerComposeView(CGSize size);
/// The root screen's search over the player's library, the song found and its player pushed inside the search.
std::shared_ptr<UIView> makePlayerFromSearchView(CGSize size);
/// The player screen with nothing left to play: the song it was opened for has no file any more.
std::shared_ptr<UIView> makePlayerNothingLeftView(CGSize size);
/// Stops the player shots' host and removes their data folder (before JUCE shuts down).
void releasePlayerShots();
/// The media-library songs page: sections by title with kana heads in Japanese, one dimmed song, the footer.
std::shared_ptr<UIView> makeMediaSongsView(CGSize size);
/// The media-library album tracks screen of two albums under their headers, one dimmed track.
std::shared_ptr<UIView> makeMediaAlbumTracksView(CGSize size);
/// The media-library genres list pushed with its title.
std::shared_ptr<UIView> makeMediaGenresView(CGSize size);
/// The media-library playlists page: names with their songs and minutes, and an empty playlist.
std::shared_ptr<UIView> makeMediaPlaylistsView(CGSize size);
/// The media-library albums page.
std::shared_ptr<UIView> makeMediaAlbumsView(CGSize size);
/// The media-library artists page: songs without an album artist filed under their artists.
std::shared_ptr<UIView> makeMediaArtistsView(CGSize size);
/// The search results over the media library, searched for "s": all four sections.
std::shared_ptr<UIView> makeMediaSearchResultsView(CGSize size);
/// The hi-res browser on its artists, songs, albums and More pages (tab bar below), over an invented library.
std::shared_ptr<UIView> makeHiResBrowserArtistsView(CGSize size);
std::shared_ptr<UIView> makeHiResBrowserSongsView(CGSize size);
std::shared_ptr<UIView> makeHiResBrowserAlbumsView(CGSize size);
std::shared_ptr<UIView> makeHiResBrowserMoreView(CGSize size);
/// The lists the hi-res More page opens: genres, compilations, composers and sample rates.
std::shared_ptr<UIView> makeHiResGenresView(CGSize size);
std::shared_ptr<UIView> makeHiResCompilationsView(CGSize size);
std::shared_ptr<UIView> makeHiResComposersView(CGSize size);
std::shared_ptr<UIView> makeHiResSampleRatesView(CGSize size);
/// The root screen on the hi-res library's songs page, and on the (empty) media library's.
std::shared_ptr<UIView> makeRootHiResView(CGSize size);
std::shared_ptr<UIView> makeRootMediaLibraryView(CGSize size);
/// The root screen with the search open over the hi-res library and a text typed.
std::shared_ptr<UIView> makeRootSearchView(CGSize size);
/// The root screen with the alert of a picked file it cannot play.
std::shared_ptr<UIView> makeRootUnsupportedFileView(CGSize size);
/// The player screen over the real host and a generated song: paused, playing, with the share picker open and
/// with the compose sheet.
/// Stops the player shots' host and removes their data folder (before JUCE shuts down).
void releasePlayerShots();

} // namespace virelo::shots

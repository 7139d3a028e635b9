/*
 * Holds the table that maps each shot's name to the function that builds it, and the helper that
 * puts a screen into a window. Reading the table builds no screen: that happens when a caller
 * invokes an entry's make with a size, and the returned view is what gets drawn. The helper keeps
 * what it creates in static lists, so its screens outlive the call that made them.
 */
#include "tools/virelo-shots/ShotRegistry.h"

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

namespace virelo::shots
{

std::shared_ptr<UIView> showInWindow(const std::shared_ptr<UIViewController>& screen, CGSize size)
{
    // Both lists only grow: each call adds one controller and one window, and nothing removes them
    // before the program ends. Keeping the navigation controller also keeps the screen at its
    // root, so callers may drop their own pointer.
    static std::vector<std::shared_ptr<UIViewController>> kept;
    static std::vector<std::shared_ptr<UIWindow>> windows;
    auto window = UIWindow::create(CGRectMake(0, 0, size.width, size.height));
    auto nav = UINavigationController::initWithRootViewController(screen);
    window->setRootViewController(nav);
    // Laid out before returning, so callers such as showResults can work on a screen that already
    // has its size.
    window->layoutIfNeeded();
    kept.push_back(nav);
    windows.push_back(window);
    return window;
}

const std::vector<Shot>& allShots()
{
    // Built on the first call and then shared, so the returned reference stays valid until the
    // program ends. Names are not checked for duplicates, so a new one must differ from those
    // listed. The player entries share one rig, which releasePlayerShots takes down; a player shot
    // made after that builds a fresh one.
    static const std::vector<Shot> shots = {
        {"sample", &makeSampleView},
        {"eq-curve", &makeEQCurveView},
        {"eq-screen-on", &makeEQScreenOn},
        {"eq-screen-off", &makeEQScreenOff},
        {"eq-screen-not-usable", &makeEQScreenNotUsable},
        {"eq-presets", &makeEQPresetsPopover},
        {"eq-create-preset", &makeEQCreatePresetAlert},
        {"eq-knob", &makeGainKnobView},
        {"autoscroll-label", &makeAutoScrollLabelView},
        {"fullscreen-artwork", &makeFullscreenArtworkView},
        {"hires-songs", &makeHiResSongsView},
        {"hires-songs-delete", &makeHiResSongsDeleteView},
        {"hires-albums", &makeHiResAlbumsView},
        {"hires-artists", &makeHiResArtistsView},
        {"album-tracks", &makeAlbumTracksView},
        {"search-results", &makeSearchResultsView},
        {"search-results-end", &makeSearchResultsEndView},
        {"navigation", &makeNavigationView},
        {"tab-bar", &makeTabBarView},
        {"alert", &makeAlertView},
        {"alert-text-field", &makeTextFieldAlertView},
        {"audio-settings", &makeAudioSettingsView},
        {"audio-settings-rescan", &makeAudioSettingsRescanView},
        {"audio-settings-dop-alert", &makeAudioSettingsDopAlertView},
        {"setting-values", &makeSettingValuesView},
        {"tutorial", &makeTutorialView},
        {"pages", &makePageView},
        {"popover", &makePopoverView},
        {"player-paused", &makePlayerPausedView},
        {"player-playing", &makePlayerPlayingView},
        {"player-share", &makePlayerShareView},
        {"player-compose", &makePlayerComposeView},
        {"player-from-search", &makePlayerFromSearchView},
        {"player-nothing-left", &makePlayerNothingLeftView},
        {"media-songs", &makeMediaSongsView},
        {"media-album-tracks", &makeMediaAlbumTracksView},
        {"media-genres", &makeMediaGenresView},
        {"media-playlists", &makeMediaPlaylistsView},
        {"media-albums", &makeMediaAlbumsView},
        {"media-artists", &makeMediaArtistsView},
        {"media-search-results", &makeMediaSearchResultsView},
        {"hires-browser-artists", &makeHiResBrowserArtistsView},
        {"hires-browser-songs", &makeHiResBrowserSongsView},
        {"hires-browser-albums", &makeHiResBrowserAlbumsView},
        {"hires-browser-more", &makeHiResBrowserMoreView},
        {"hires-genres", &makeHiResGenresView},
        {"hires-compilations", &makeHiResCompilationsView},
        {"hires-composers", &makeHiResComposersView},
        {"hires-sample-rates", &makeHiResSampleRatesView},
        {"root-hires", &makeRootHiResView},
        {"root-media-library", &makeRootMediaLibraryView},
        {"root-search", &makeRootSearchView},
        {"root-unsupported-file", &makeRootUnsupportedFileView},
    };
    return shots;
}

} // namespace virelo::shots

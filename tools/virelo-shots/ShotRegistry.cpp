#include "tools/virelo-shots/ShotRegistry.h"

namespace virelo::shots
{

const std::vector<Shot>& allShots()
{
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
        {"setting-values", &makeSettingValuesView},
        {"tutorial", &makeTutorialView},
        {"pages", &makePageView},
        {"popover", &makePopoverView},
        {"player-paused", &makePlayerPausedView},
        {"player-playing", &makePlayerPlayingView},
        {"player-share", &makePlayerShareView},
        {"player-compose", &makePlayerComposeView},
        {"media-songs", &makeMediaSongsView},
        {"media-album-tracks", &makeMediaAlbumTracksView},
        {"media-genres", &makeMediaGenresView},
        {"media-playlists", &makeMediaPlaylistsView},
        {"media-albums", &makeMediaAlbumsView},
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

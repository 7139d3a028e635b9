#include "tools/virelo-shots/ShotRegistry.h"

namespace virelo::shots
{

const std::vector<Shot>& allShots()
{
    static const std::vector<Shot> shots = {
        {"sample", &makeSampleView},
        {"eq-curve", &makeEQCurveView},
        {"autoscroll-label", &makeAutoScrollLabelView},
        {"hires-songs", &makeHiResSongsView},
        {"hires-albums", &makeHiResAlbumsView},
        {"hires-artists", &makeHiResArtistsView},
        {"album-tracks", &makeAlbumTracksView},
        {"navigation", &makeNavigationView},
        {"tab-bar", &makeTabBarView},
        {"alert", &makeAlertView},
        {"alert-text-field", &makeTextFieldAlertView},
        {"audio-settings", &makeAudioSettingsView},
        {"audio-settings-rescan", &makeAudioSettingsRescanView},
        {"setting-values", &makeSettingValuesView},
        {"tutorial", &makeTutorialView},
        {"pages", &makePageView},
        {"fullscreen-artwork", &makeFullscreenArtworkView},
        {"popover", &makePopoverView},
        {"player-paused", &makePlayerPausedView},
        {"player-playing", &makePlayerPlayingView},
        {"player-share", &makePlayerShareView},
        {"player-compose", &makePlayerComposeView},
    };
    return shots;
}

} // namespace virelo::shots

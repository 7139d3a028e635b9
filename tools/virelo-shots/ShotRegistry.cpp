#include "tools/virelo-shots/ShotRegistry.h"

namespace virelo::shots
{

const std::vector<Shot>& allShots()
{
    static const std::vector<Shot> shots = {
        {"sample", &makeSampleView},
        {"eq-curve", &makeEQCurveView},
        {"autoscroll-label", &makeAutoScrollLabelView},
        {"fullscreen-artwork", &makeFullscreenArtworkView},
        {"navigation", &makeNavigationView},
        {"tab-bar", &makeTabBarView},
        {"alert", &makeAlertView},
        {"alert-text-field", &makeTextFieldAlertView},
        {"pages", &makePageView},
        {"popover", &makePopoverView},
        {"hires-artists", &makeHiResArtistsView},
        {"hires-songs", &makeHiResSongsView},
        {"hires-albums", &makeHiResAlbumsView},
        {"hires-more", &makeHiResMoreView},
        {"hires-genres", &makeHiResGenresView},
        {"hires-compilations", &makeHiResCompilationsView},
        {"hires-composers", &makeHiResComposersView},
        {"hires-sample-rates", &makeHiResSampleRatesView},
    };
    return shots;
}

} // namespace virelo::shots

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
        {"search-results", &makeSearchResultsView},
        {"search-results-end", &makeSearchResultsEndView},
        {"fullscreen-artwork", &makeFullscreenArtworkView},
        {"navigation", &makeNavigationView},
        {"tab-bar", &makeTabBarView},
        {"alert", &makeAlertView},
        {"alert-text-field", &makeTextFieldAlertView},
        {"pages", &makePageView},
        {"popover", &makePopoverView},
    };
    return shots;
}

} // namespace virelo::shots

#include "tools/virelo-shots/ShotRegistry.h"

namespace virelo::shots
{

const std::vector<Shot>& allShots()
{
    static const std::vector<Shot> shots = {
        {"sample", &makeSampleView},
        {"eq-curve", &makeEQCurveView},
        {"autoscroll-label", &makeAutoScrollLabelView},
        {"player-paused", &makePlayerPausedView},
        {"player-playing", &makePlayerPlayingView},
        {"player-share", &makePlayerShareView},
        {"player-compose", &makePlayerComposeView},
    };
    return shots;
}

} // namespace virelo::shots

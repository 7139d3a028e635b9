#include "tools/virelo-shots/ShotRegistry.h"

namespace virelo::shots
{

const std::vector<Shot>& allShots()
{
    static const std::vector<Shot> shots = {
        {"sample", &makeSampleView},
        {"eq-curve", &makeEQCurveView},
        {"autoscroll-label", &makeAutoScrollLabelView},
        {"navigation", &makeNavigationView},
        {"tab-bar", &makeTabBarView},
        {"alert", &makeAlertView},
        {"alert-text-field", &makeTextFieldAlertView},
        {"pages", &makePageView},
    };
    return shots;
}

} // namespace virelo::shots

/*
 * Sets up the media library's More page by joining the row descriptions of VRLiPodLibraryMoreData
 * with the screen factories it is given, and passes rows and options to the shared More screen.
 */
#include "app/browser/VRLiPodLibraryMoreViewController.h"

#include "app/browser/VRLiPodLibraryMoreData.h"

namespace
{

VRLLibraryMoreViewController::Options mediaMoreOptions()
{
    VRLLibraryMoreViewController::Options options;
    options.reuseIdentifier = VRLiPodLibraryMoreViewController::kReuseIdentifier;
    options.modeSwipe = VRLLibraryListViewController::ModeSwipe::Left;
    options.singlePush = false;
    return options;
}

} // namespace

VRLiPodLibraryMoreViewController::VRLiPodLibraryMoreViewController(ScreenFactory genres, ScreenFactory compilations,
                                                                   ScreenFactory composers)
    : VRLLibraryMoreViewController(mediaRows(std::move(genres), std::move(compilations), std::move(composers)),
                                   mediaMoreOptions())
{
}

// Runs while the base's constructor arguments are being made, so it must not depend on any
// instance state.
std::vector<VRLLibraryMoreViewController::Row>
VRLiPodLibraryMoreViewController::mediaRows(ScreenFactory genres, ScreenFactory compilations, ScreenFactory composers)
{
    // Genres, compilations, composers is also the row order of VRLiPodLibraryMoreData; a different
    // order here would open the wrong screen under a title. Raising kRowCount without adding a
    // factory leaves an empty one in the last row.
    ScreenFactory screens[VRLiPodLibraryMoreData::kRowCount] = {std::move(genres), std::move(compilations),
                                                                std::move(composers)};
    std::vector<Row> rows;
    for (int64_t row = 0; row < VRLiPodLibraryMoreData::kRowCount; ++row)
        rows.push_back(Row{VRLiPodLibraryMoreData::titleKey(0, row), VRLiPodLibraryMoreData::retrieveIcon(0, row),
                           VRLiPodLibraryMoreData::usageEvent(0, row), std::move(screens[row])});
    return rows;
}

/*
 * Turns the entries of VRLHiResMoreData into table rows, each with a factory for the list it
 * opens, and hands them to the base page together with its options. A list screen is created only
 * when its factory runs, so building the page builds none of them. Once the view has loaded, the
 * page follows library changes and pops back to itself unless the screen on top stays.
 */
#include "app/browser/VRLHiResMoreViewController.h"

#include "app/browser/VRLHiResCompilationsViewController.h"
#include "app/browser/VRLHiResComposersViewController.h"
#include "app/browser/VRLHiResFormatsViewController.h"
#include "app/browser/VRLHiResGenresViewController.h"
#include "app/browser/VRLHiResSampleRatesViewController.h"

#include "platform/ui/UINavigationController.h"

namespace
{

VRLLibraryMoreViewController::Options hiResMoreOptions()
{
    VRLLibraryMoreViewController::Options options;
    options.reuseIdentifier = VRLHiResMoreViewController::kReuseIdentifier;
    options.modeSwipe = VRLLibraryListViewController::ModeSwipe::Right;
    options.singlePush = true;
    return options;
}

} // namespace

VRLHiResMoreViewController::VRLHiResMoreViewController(SongLibrary& library)
    : VRLLibraryMoreViewController(hiResRows(library), hiResMoreOptions())
{
}

std::vector<VRLLibraryMoreViewController::Row> VRLHiResMoreViewController::hiResRows(SongLibrary& library)
{
    // The factories are kept in the rows and run after this call has returned, so each copies this
    // pointer; the library must outlive the rows.
    SongLibrary* lib = &library;
    std::vector<Row> rows;
    for (const VRLHiResMoreData::RowInfo& info : VRLHiResMoreData::rows()) {
        // Calling an empty std::function throws, so a new row kind needs its own case below.
        std::function<std::shared_ptr<UIViewController>()> make;
        switch (info.row) {
        case VRLHiResMoreData::Row::Genres:
            make = [lib] { return std::make_shared<VRLHiResGenresViewController>(*lib); };
            break;
        case VRLHiResMoreData::Row::Compilations:
            make = [lib] { return std::make_shared<VRLHiResCompilationsViewController>(*lib); };
            break;
        case VRLHiResMoreData::Row::Composers:
            make = [lib] { return std::make_shared<VRLHiResComposersViewController>(*lib); };
            break;
        case VRLHiResMoreData::Row::Formats:
            make = [lib] { return std::make_shared<VRLHiResFormatsViewController>(*lib); };
            break;
        case VRLHiResMoreData::Row::SampleRates:
            make = [lib] { return std::make_shared<VRLHiResSampleRatesViewController>(*lib); };
            break;
        }
        rows.push_back(Row{info.titleKey, info.iconName, info.usageEvent, std::move(make)});
    }
    return rows;
}

void VRLHiResMoreViewController::viewDidLoad()
{
    VRLLibraryMoreViewController::viewDidLoad();
    moreData.startObservingLibrary([this] {
        // An album or artist screen opened from one of the lists stays while it still has a song.
        UINavigationController* nav = navigationController();
        // Without a navigation controller, or when the top screen does not ask to stay, control
        // falls through to popToSelf.
        if (nav != nullptr && VRLLibraryListViewController::topStaysOnLibraryChange(*nav))
            return;
        popToSelf();
    });
}

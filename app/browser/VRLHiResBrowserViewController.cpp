/*
 * Builds the hi-res browser by giving the tabbed base class one tab per page. The title key,
 * image, usage event and enabled flag of a tab come from the page table in VRLHiResBrowserData,
 * its screen factory from an array here, and the two are joined by index.
 */
#include "app/browser/VRLHiResBrowserViewController.h"

#include "app/browser/VRLHiResAlbumsViewController.h"
#include "app/browser/VRLHiResArtistsViewController.h"
#include "app/browser/VRLHiResBrowserData.h"
#include "app/browser/VRLHiResMoreViewController.h"
#include "app/browser/VRLHiResSongsViewController.h"

#include "app/library/HighResolutionSongLibrary.h"

VRLHiResBrowserViewController::VRLHiResBrowserViewController()
    : VRLHiResBrowserViewController(HighResolutionSongLibrary::sharedInstance())
{
}

VRLHiResBrowserViewController::VRLHiResBrowserViewController(SongLibrary& library)
    : VRLTabbedBrowserViewController(hiResTabs(library))
{
}

std::vector<VRLTabbedBrowserViewController::Tab> VRLHiResBrowserViewController::hiResTabs(SongLibrary& library)
{
    // The factories can run after this function has returned, so they copy this pointer; the
    // library must outlive the tabs.
    SongLibrary* lib = &library;
    // The order must follow pages(), since index i picks both. Entry 0 is an empty function
    // because the disabled page has no screen.
    const std::function<std::shared_ptr<UIViewController>()> screens[VRLHiResBrowserData::kPageCount] = {
        nullptr,
        [lib] { return std::make_shared<VRLHiResArtistsViewController>(*lib); },
        [lib] { return std::make_shared<VRLHiResSongsViewController>(*lib); },
        [lib] { return std::make_shared<VRLHiResAlbumsViewController>(*lib); },
        [lib] { return std::make_shared<VRLHiResMoreViewController>(*lib); },
    };
    std::vector<Tab> tabs;
    for (size_t i = 0; i < VRLHiResBrowserData::pages().size(); ++i) {
        const VRLHiResBrowserData::PageInfo& info = VRLHiResBrowserData::pages()[i];
        tabs.push_back(Tab{info.titleKey, info.imageBaseName, info.usageEvent, info.enabled, screens[i]});
    }
    return tabs;
}

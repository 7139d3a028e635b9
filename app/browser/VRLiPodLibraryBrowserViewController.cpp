/*
 * Builds the media browser's tabs by pairing each page's title key, image stem, usage event and
 * enabled flag from VRLiPodLibraryBrowserData with the factory that makes its screen, then hands
 * them to the tabbed base. The More page's factory wraps three of the given factories. Later
 * library changes go to the screens the base holds.
 */
#include "app/browser/VRLiPodLibraryBrowserViewController.h"

#include "app/browser/VRLLibraryChangeReceiver.h"
#include "app/browser/VRLiPodLibraryBrowserData.h"
#include "app/browser/VRLiPodLibraryMoreViewController.h"

VRLiPodLibraryBrowserViewController::VRLiPodLibraryBrowserViewController(std::vector<Tab> tabs)
    : VRLTabbedBrowserViewController(std::move(tabs))
{
}

VRLiPodLibraryBrowserViewController::VRLiPodLibraryBrowserViewController(PageScreens screens)
    : VRLiPodLibraryBrowserViewController(mediaTabs(std::move(screens)))
{
}

std::vector<VRLTabbedBrowserViewController::Tab> VRLiPodLibraryBrowserViewController::mediaTabs(PageScreens screens)
{
    // The lambda keeps its own three factories and passes copies on, so it can be called
    // repeatedly.
    ScreenFactory more = [genres = std::move(screens.genres), compilations = std::move(screens.compilations),
                          composers = std::move(screens.composers)] {
        return std::make_shared<VRLiPodLibraryMoreViewController>(genres, compilations, composers);
    };
    // The array index is the page number used in the loop below, so this order must match
    // VRLiPodLibraryBrowserData's pages.
    ScreenFactory pages[VRLiPodLibraryBrowserData::kPageCount] = {std::move(screens.playlists),
                                                                  std::move(screens.artists), std::move(screens.songs),
                                                                  std::move(screens.albums), std::move(more)};
    std::vector<Tab> tabs;
    for (int64_t page = 0; page < VRLiPodLibraryBrowserData::kPageCount; ++page) {
        // The stem is the "Off" image's name without its state.
        std::string stem = VRLiPodLibraryBrowserData::retrieveTabButtonImage(page, false);
        // Cuts the three letters of "Off", so "XOff" would become "X"; a shorter name would wrap
        // the unsigned size.
        stem.resize(stem.size() - 3);
        tabs.push_back(Tab{VRLiPodLibraryBrowserData::tabTitleKey(page), stem,
                           VRLiPodLibraryBrowserData::usageEvent(page), VRLiPodLibraryBrowserData::isTabEnabled(page),
                           std::move(pages[page])});
    }
    return tabs;
}

void VRLiPodLibraryBrowserViewController::mediaLibraryChanged()
{
    for (const std::shared_ptr<UIViewController>& screen : subVcs())
        if (auto* receiver = dynamic_cast<VRLLibraryChangeReceiver*>(screen.get()))
            receiver->libraryDidChange();
}

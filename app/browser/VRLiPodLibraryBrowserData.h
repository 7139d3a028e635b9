#pragma once
// The media-library browser's pages below its tab bar: the five pages' title keys, tab images and first-visit
// usage events, the stored page (range-checked, so a damaged or foreign setting cannot select a missing tab),
// and the first showing of a page (its event sent and the page stored once per run).
#include <array>
#include <cstdint>
#include <string>

class VRLiPodLibraryBrowserData
{
public:
    static constexpr int64_t kPageCount = 5; ///< 0 Playlists, 1 Artists, 2 Songs, 3 Albums, 4 More

    /// The tab's localized-string key ("Playlists" ... "More"); "" outside 0 to 4.
    static std::string tabTitleKey(int64_t page);
    /// retrieveTabTitle: the localized title of the tab; "" outside 0 to 4.
    static std::string retrieveTabTitle(int64_t page);
    /// retrieveTabButtonImage: the image name, the tab's stem with "On" or "Off"; "" outside 0 to 4.
    static std::string retrieveTabButtonImage(int64_t page, bool selected);
    /// The usage event of a page's first showing; "" for the More page and outside 0 to 4.
    static std::string usageEvent(int64_t page);
    static bool isTabEnabled(int64_t) { return true; }

    /// A stored page made valid: values below 0 give 0, values above 4 give 4.
    static int64_t validatedPage(int64_t stored);
    /// The page the browser opens on: the stored setting, validated (0 without settings).
    static int64_t storedPage();

    /// The page was shown (tabBarController:didSelectViewController:). On its first showing in this run its
    /// usage event is sent and it is stored as the page to open on; true then. Pages outside 0 to 4 and pages
    /// shown before do nothing and give false.
    bool pageShown(int64_t page);
    /// True once the page has been shown in this run.
    bool wasShown(int64_t page) const;

private:
    std::array<bool, kPageCount> shown{};
};

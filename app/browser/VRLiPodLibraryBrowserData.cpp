/*
 * Maps page numbers to the texts, images and usage events of the tabs, and remembers which pages
 * this object has already seen shown. The lookups are static and read one constant table behind a
 * shared range check. The stored page is clamped instead, so opening the browser always yields a
 * usable tab.
 */
#include "app/browser/VRLiPodLibraryBrowserData.h"

#include "app/services/VRLSettingController.h"
#include "app/services/VRLUsageLogger.h"

#include "platform/foundation/Bundle.h"

#include <algorithm>

namespace
{

struct Page {
    // The image stem is completed with the selection state: page 1 when selected gives
    // "TabButtonArtistsOn". An empty event means that nothing is reported.
    const char* titleKey;
    const char* imageStem;
    const char* event;
};

// The position in this table is the page number, which is also what the settings store, so
// reordering rows changes the meaning of saved values. A row missing for a raised kPageCount would
// leave null pointers that cannot be made into strings.
constexpr std::array<Page, VRLiPodLibraryBrowserData::kPageCount> pages = {{
    {"Playlists", "TabButtonPlaylists", "SongList PlayLists"},
    {"Artists", "TabButtonArtists", "SongList Artists"},
    {"Songs", "TabButtonSongs", "SongList Songs"},
    {"Albums", "TabButtonAlbums", "SongList Albums"},
    {"More", "TabButtonMore", ""},
}};

bool valid(int64_t page)
{
    return page >= 0 && page < VRLiPodLibraryBrowserData::kPageCount;
}

} // namespace

std::string VRLiPodLibraryBrowserData::tabTitleKey(int64_t page)
{
    return valid(page) ? pages[static_cast<size_t>(page)].titleKey : "";
}

std::string VRLiPodLibraryBrowserData::retrieveTabTitle(int64_t page)
{
    return valid(page) ? platform::Bundle::mainBundle().localizedString(tabTitleKey(page), "") : "";
}

std::string VRLiPodLibraryBrowserData::retrieveTabButtonImage(int64_t page, bool selected)
{
    if (!valid(page))
        return "";
    return std::string(pages[static_cast<size_t>(page)].imageStem) + (selected ? "On" : "Off");
}

std::string VRLiPodLibraryBrowserData::usageEvent(int64_t page)
{
    return valid(page) ? pages[static_cast<size_t>(page)].event : "";
}

int64_t VRLiPodLibraryBrowserData::validatedPage(int64_t stored)
{
    return std::clamp<int64_t>(stored, 0, kPageCount - 1);
}

int64_t VRLiPodLibraryBrowserData::storedPage()
{
    const VRLSettingController* settings = VRLSettingController::getInstance();
    // A stored 7 opens page 4, and a stored -1 opens page 0.
    return validatedPage(settings != nullptr ? settings->getSongListSortType() : 0);
}

bool VRLiPodLibraryBrowserData::pageShown(int64_t page)
{
    if (!valid(page) || shown[static_cast<size_t>(page)])
        return false;
    // Marked before reporting, so the page counts as shown even when there is no logger or
    // settings object.
    shown[static_cast<size_t>(page)] = true;
    const std::string event = usageEvent(page);
    if (!event.empty()) {
        if (VRLUsageLogger* logger = VRLUsageLogger::sharedInstance())
            logger->reportEvent(event);
    }
    // The More page has no event but is still stored. After showing 1, 3 and 1 again, the setting
    // stays 3, because the repeat visit returned early.
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        settings->setSongListSortType(page);
    return true;
}

bool VRLiPodLibraryBrowserData::wasShown(int64_t page) const
{
    return valid(page) && shown[static_cast<size_t>(page)];
}

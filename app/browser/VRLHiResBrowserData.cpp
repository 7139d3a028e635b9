#include "app/browser/VRLHiResBrowserData.h"

#include "app/services/VRLSettingController.h"
#include "app/services/VRLUsageLogger.h"

#include "platform/foundation/Bundle.h"

#include <algorithm>

const std::array<VRLHiResBrowserData::PageInfo, VRLHiResBrowserData::kPageCount>& VRLHiResBrowserData::pages()
{
    static const std::array<PageInfo, kPageCount> table = {{
        {"Playlists", "TabButtonPlaylists", "", false},
        {"Artists", "TabButtonArtists", "SongList Artists", true},
        {"Songs", "TabButtonSongs", "SongList Songs", true},
        {"Albums", "TabButtonAlbums", "SongList Albums", true},
        {"More", "TabButtonMore", "", true},
    }};
    return table;
}

int64_t VRLHiResBrowserData::clampPage(int64_t page)
{
    return std::clamp<int64_t>(page, 0, kPageCount - 1);
}

int64_t VRLHiResBrowserData::storedPage()
{
    const VRLSettingController* settings = VRLSettingController::getInstance();
    const int64_t page = clampPage(settings != nullptr ? settings->getSongListSortType() : 0);
    return isTabEnabled(page) ? page : 1;
}

bool VRLHiResBrowserData::isTabEnabled(int64_t page)
{
    return page >= 0 && page < kPageCount && pages()[static_cast<size_t>(page)].enabled;
}

std::string VRLHiResBrowserData::retrieveTabTitle(int64_t page)
{
    if (page < 0 || page >= kPageCount)
        return {};
    return platform::Bundle::mainBundle().localizedString(pages()[static_cast<size_t>(page)].titleKey, "");
}

std::string VRLHiResBrowserData::retrieveTabButtonImage(int64_t page, bool selected)
{
    if (page < 0 || page >= kPageCount)
        return {};
    return std::string(pages()[static_cast<size_t>(page)].imageBaseName) + (selected ? "On" : "Off");
}

bool VRLHiResBrowserData::didSelectPageFirstTime(int64_t page)
{
    if (page < 1 || page >= kPageCount)
        return false;
    const std::string event = pages()[static_cast<size_t>(page)].usageEvent;
    if (!event.empty())
        VRLUsageLogger::sharedInstance()->reportEvent(event);
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        settings->setSongListSortType(page);
    return true;
}

/*
 * Describes the More page's rows in one constant table and creates the list data a tapped row
 * opens. The text lookups and selectTableByIndex all go through rowOf, which turns an index path
 * into a table entry or null, so an unknown path yields empty strings or an empty result.
 */
#include "app/browser/VRLiPodLibraryMoreData.h"

#include "app/services/VRLUsageLogger.h"

#include "platform/foundation/Bundle.h"

#include <array>

namespace
{

struct MoreRow {
    const char* titleKey;
    const char* icon;
    const char* event;
};

// The order is relied on elsewhere: selectTableByIndex picks the list by row number, and
// VRLiPodLibraryMoreViewController::mediaRows lines its factories up the same way.
constexpr std::array<MoreRow, VRLiPodLibraryMoreData::kRowCount> rows = {{
    {"Genres", "IconGenres", "SongList Genres"},
    {"Compilations", "IconCompilations", "SongList Compilations"},
    {"Composers", "IconComposers", "SongList Composers"},
}};

const MoreRow* rowOf(int64_t section, int64_t row)
{
    // Rows 0 to 2 of section 0 pass; -1 and 3 give null. The range is tested before the cast,
    // which would turn a negative row into a huge index.
    return section == 0 && row >= 0 && row < VRLiPodLibraryMoreData::kRowCount ? &rows[static_cast<size_t>(row)]
                                                                               : nullptr;
}

} // namespace

std::string VRLiPodLibraryMoreData::titleKey(int64_t section, int64_t row)
{
    const MoreRow* r = rowOf(section, row);
    return r != nullptr ? r->titleKey : "";
}

std::string VRLiPodLibraryMoreData::retrieveTitle(int64_t section, int64_t row)
{
    const MoreRow* r = rowOf(section, row);
    return r != nullptr ? platform::Bundle::mainBundle().localizedString(r->titleKey, "") : "";
}

std::string VRLiPodLibraryMoreData::retrieveIcon(int64_t section, int64_t row)
{
    const MoreRow* r = rowOf(section, row);
    return r != nullptr ? r->icon : "";
}

std::string VRLiPodLibraryMoreData::usageEvent(int64_t section, int64_t row)
{
    const MoreRow* r = rowOf(section, row);
    return r != nullptr ? r->event : "";
}

VRLiPodLibraryMoreData::Opened VRLiPodLibraryMoreData::selectTableByIndex(int64_t section, int64_t row)
{
    // Starts with an empty title and two null pointers; a valid row sets the title and exactly one
    // pointer.
    Opened opened;
    const MoreRow* r = rowOf(section, row);
    if (r == nullptr)
        return opened;
    opened.title = retrieveTitle(section, row);
    if (row == 1)
        opened.compilations = std::make_unique<VRLiPodLibraryAlbumsData>(VRLiPodLibraryAlbumsData::Kind::Compilations);
    else
        opened.categories = std::make_unique<VRLiPodLibraryCategoriesData>(
            row == 0 ? VRLiPodLibraryCategoriesData::Kind::Genres : VRLiPodLibraryCategoriesData::Kind::Composers);
    // The logger may be absent, in which case the row still opens, just without an event.
    if (VRLUsageLogger* logger = VRLUsageLogger::sharedInstance())
        logger->reportEvent(r->event);
    return opened;
}

/*
 * Serves a fixed table of rows and relays library changes to the page. Title, icon and tap lookups
 * go through one bounds-checked helper, so they agree on which index paths exist. The row lookups
 * are static and need no instance; an instance exists to hold the observer, the pop handler and
 * the token that guards queued blocks.
 */
#include "app/browser/VRLHiResMoreData.h"

#include "app/library/HighResolutionSongLibrary.h"
#include "app/services/VRLUsageLogger.h"

#include "platform/foundation/Bundle.h"

const std::array<VRLHiResMoreData::RowInfo, 5>& VRLHiResMoreData::rows()
{
    // The array position is the row number on screen, while a tap returns the entry's own Row
    // value; keep the two in step when reordering.
    static const std::array<RowInfo, 5> table = {{
        {Row::Genres, "Genres", "IconGenres", "SongList Genres"},
        {Row::Compilations, "Compilations", "IconCompilations", "SongList Compilations"},
        {Row::Composers, "Composers", "IconComposers", "SongList Composers"},
        {Row::Formats, "Formats", "IconFormats", "SongList Formats"},
        {Row::SampleRates, "Sample Rates", "IconSamplingRates", "SongList SampleRates"},
    }};
    return table;
}

namespace
{

const VRLHiResMoreData::RowInfo* rowAt(int64_t section, int64_t row)
{
    // The range is checked while row is still signed; cast first, a row of -1 would become a huge
    // index.
    if (section != 0 || row < 0 || row >= static_cast<int64_t>(VRLHiResMoreData::rows().size()))
        return nullptr;
    return &VRLHiResMoreData::rows()[static_cast<size_t>(row)];
}

} // namespace

VRLHiResMoreData::VRLHiResMoreData() = default;

VRLHiResMoreData::~VRLHiResMoreData()
{
    // The observer goes before the token, so no new block is scheduled while the queued ones are
    // being disarmed.
    observer.reset();
    alive.reset();
}

int64_t VRLHiResMoreData::numberOfRows(int64_t section)
{
    return section == 0 ? static_cast<int64_t>(rows().size()) : 0;
}

std::string VRLHiResMoreData::retrieveTitle(int64_t section, int64_t row)
{
    const RowInfo* info = rowAt(section, row);
    // The table stores keys, and the text is looked up in the main bundle on each call.
    return info != nullptr ? platform::Bundle::mainBundle().localizedString(info->titleKey) : std::string();
}

std::string VRLHiResMoreData::retrieveIcon(int64_t section, int64_t row)
{
    const RowInfo* info = rowAt(section, row);
    return info != nullptr ? std::string(info->iconName) : std::string();
}

std::optional<VRLHiResMoreData::Row> VRLHiResMoreData::selectTableByIndex(int64_t section, int64_t row)
{
    const RowInfo* info = rowAt(section, row);
    if (info == nullptr)
        return std::nullopt;
    // Each call with a valid row reports an event, so this is not a plain query to call just to
    // learn which row is meant.
    VRLUsageLogger::sharedInstance()->reportEvent(info->usageEvent);
    return info->row;
}

void VRLHiResMoreData::startObservingLibrary(std::function<void()> popToRoot)
{
    // The handler is stored before the observer is registered, so it is in place when the first
    // post arrives.
    pop = std::move(popToRoot);
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<int> token = alive;
    observer = platform::ScopedObserver(center,
                                        center.addObserver(HighResolutionSongLibrary::songsUpdatedNotification,
                                                           [this, token](const std::string&, const void*, const auto&) {
                                                               dispatch::mainQueue().async([this, token] {
                                                                   // The token is tested first because pop is read
                                                                   // through this, which may already be destroyed when
                                                                   // the block runs; an empty handler is skipped.
                                                                   if (token.lock() != nullptr && pop)
                                                                       pop();
                                                               });
                                                           }));
}

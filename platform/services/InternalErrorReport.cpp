#include "services/InternalErrorReport.h"

#include "services/VRLCloudReporter.h"

#include <array>
#include <atomic>

namespace
{

const InternalErrorEntry errorTable[internalErrorCount] = {
    {"test.test", 15105523},     {"device.open_failed", 767473505}, {"device.au_create_failed", -1597692948},
    {"cache.read", -1417043902}, {"cache.parse", 1390420465},
};

// One flag per index, set atomically: concurrent callers agree on which of them reports.
std::array<std::atomic<bool>, internalErrorCount>& reportedFlags()
{
    static std::array<std::atomic<bool>, internalErrorCount> flags{};
    return flags;
}

} // namespace

const InternalErrorEntry* internalErrorEntry(int index)
{
    if (index < 0 || index >= internalErrorCount)
        return nullptr;
    return &errorTable[index];
}

void reportInternalErrorOnce(int index)
{
    const InternalErrorEntry* entry = internalErrorEntry(index);
    if (entry == nullptr)
        return;
    if (reportedFlags()[static_cast<size_t>(index)].exchange(true))
        return;
    try {
        VRLCloudReporter::sharedInstance()->reportInternalError(entry->name, entry->code);
    } catch (...) {
        // Reporting never fails visibly.
    }
}

void resetInternalErrorReportsForTesting()
{
    for (auto& flag : reportedFlags())
        flag.store(false);
}

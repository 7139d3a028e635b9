/*
 * Looks up an error by index, claims that index with an atomic flag, and passes the name and code
 * to whichever receiver is installed at that moment. The flags, the receiver and its mutex are
 * function-local statics, so they exist from their first use, even during static initialization.
 */
#include "platform/services/InternalErrorReport.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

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

std::mutex& receiverMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<const InternalErrorReceiver>& receiverSlot()
{
    static std::shared_ptr<const InternalErrorReceiver> slot;
    return slot;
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
    // exchange returns the old value, so of several concurrent callers just one sees false and
    // goes on. The flag is set before the receiver is looked up, so installing one later does not
    // bring the report back.
    if (reportedFlags()[static_cast<size_t>(index)].exchange(true))
        return;
    // The shared copy keeps the receiver alive if another thread replaces it during the call, and
    // the call runs without the lock.
    std::shared_ptr<const InternalErrorReceiver> receiver;
    {
        std::lock_guard<std::mutex> guard(receiverMutex());
        receiver = receiverSlot();
    }
    if (!receiver)
        return;
    try {
        (*receiver)(entry->name, entry->code);
    } catch (...) {
        // Reporting never fails visibly.
    }
}

void setInternalErrorReceiver(InternalErrorReceiver receiver)
{
    std::shared_ptr<const InternalErrorReceiver> slot;
    // An empty function leaves the slot null, which is what the reporting side tests.
    if (receiver)
        slot = std::make_shared<const InternalErrorReceiver>(std::move(receiver));
    std::lock_guard<std::mutex> guard(receiverMutex());
    receiverSlot() = std::move(slot);
}

void resetInternalErrorReportsForTesting()
{
    for (auto& flag : reportedFlags())
        flag.store(false);
}

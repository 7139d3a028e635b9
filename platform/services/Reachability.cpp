/*
 * Keeps one monitor for the whole process, made on the first request; installing null empties the
 * slot, and the next request makes a new default monitor.
 */
#include "platform/services/Reachability.h"

#include <mutex>

namespace
{

std::mutex& monitorMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<Reachability>& monitorSlot()
{
    static std::shared_ptr<Reachability> slot;
    return slot;
}

} // namespace

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection()
{
    std::lock_guard<std::mutex> guard(monitorMutex());
    auto& slot = monitorSlot();
    if (!slot)
        slot = std::make_shared<Reachability>();
    // Callers share ownership, so a monitor they already hold stays alive after another is
    // installed.
    return slot;
}

void Reachability::setReachabilityForInternetConnection(std::shared_ptr<Reachability> monitor)
{
    std::lock_guard<std::mutex> guard(monitorMutex());
    monitorSlot() = std::move(monitor);
}

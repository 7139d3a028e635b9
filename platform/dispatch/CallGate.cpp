/*
 * Counts running calls under a mutex so a closer can wait for them, and lists them per thread so
 * it can discount its own.
 */
#include "platform/dispatch/CallGate.h"

#include <algorithm>
#include <vector>

namespace dispatch
{

namespace
{
// The gates whose calls are running on this thread, innermost last.
thread_local std::vector<const CallGate*> runningHere;
} // namespace

bool CallGate::enter()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (closed)
        return false;
    ++active;
    runningHere.push_back(this);
    return true;
}

void CallGate::leave()
{
    runningHere.pop_back();
    std::lock_guard<std::mutex> lock(mutex);
    --active;
    idle.notify_all();
}

void CallGate::close()
{
    // Closing inside two nested calls gives mine 2; with one call elsewhere active is 3, and the
    // wait ends at 2.
    const auto mine = static_cast<int>(std::count(runningHere.begin(), runningHere.end(), this));
    std::unique_lock<std::mutex> lock(mutex);
    closed = true;
    idle.wait(lock, [&] { return active <= mine; });
}

bool CallGate::isClosed()
{
    std::lock_guard<std::mutex> lock(mutex);
    return closed;
}

} // namespace dispatch

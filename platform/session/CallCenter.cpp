/*
 * Hands one call event to the handlers of the centres alive when the posting begins. A
 * process-wide registry holds weak references; posting turns them into strong ones under the
 * registry mutex, releases it, then calls each handler under that centre's own mutex. Since the
 * registry mutex is free while handlers run, a handler may create another centre or post again.
 */
#include "platform/session/CallCenter.h"

#include <algorithm>

namespace session
{

// One centre's handler. `calling` serialises delivery with replacement and destruction.
struct CallCenter::Shared {
    // Recursive, so a handler that posts another event re-enters on its own thread instead of
    // deadlocking.
    std::recursive_mutex calling;
    Handler handler;
};

namespace
{

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::vector<std::weak_ptr<CallCenter::Shared>>& registry()
{
    static std::vector<std::weak_ptr<CallCenter::Shared>> centres;
    return centres;
}

} // namespace

CallCenter::CallCenter() : shared(std::make_shared<Shared>())
{
    std::lock_guard<std::mutex> guard(registryMutex());
    registry().push_back(shared);
}

CallCenter::~CallCenter()
{
    {
        std::lock_guard<std::mutex> guard(registryMutex());
        auto& centres = registry();
        centres.erase(std::remove_if(centres.begin(), centres.end(),
                                     [&](const std::weak_ptr<Shared>& c) { return c.expired() || c.lock() == shared; }),
                      centres.end());
    }
    // Waits for a delivery in progress, then no other can start.
    std::lock_guard<std::recursive_mutex> guard(shared->calling);
    // A posting that gathered its targets before the removal above may still hold this object; it
    // then finds an empty handler and skips it.
    shared->handler = nullptr;
}

void CallCenter::setCallEventHandler(Handler handler)
{
    std::lock_guard<std::recursive_mutex> guard(shared->calling);
    shared->handler = std::move(handler);
}

void CallCenter::postCallEvent(const CTCall& call)
{
    std::vector<std::shared_ptr<Shared>> targets;
    {
        std::lock_guard<std::mutex> guard(registryMutex());
        for (const auto& centre : registry())
            if (auto alive = centre.lock())
                targets.push_back(std::move(alive));
    }
    for (const auto& target : targets) {
        std::lock_guard<std::recursive_mutex> guard(target->calling);
        if (target->handler)
            target->handler(call);
    }
}

} // namespace session

#include "app/services/VRLDeferredSave.h"

#include "platform/dispatch/Dispatch.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

struct VRLDeferredSave::State {
    std::function<void()> save;
    double delay = kDelaySeconds;
    Clock clock;
    Scheduler scheduler;
    bool pending = false;    ///< a change waits for its save
    double lastChange = 0.0; ///< when the last change came (clock seconds)
    uint64_t changes = 0;    ///< changes so far: the task of the last one saves
};

namespace
{

constexpr double kToleranceSeconds = 0.001;

// The live instances. Instances are made and used on the main thread; the lock only keeps the list whole should
// one be made elsewhere (the equaliser model is created on first use).
std::recursive_mutex& registryMutex()
{
    static std::recursive_mutex m;
    return m;
}

std::vector<VRLDeferredSave*>& registry()
{
    static std::vector<VRLDeferredSave*> list;
    return list;
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

VRLDeferredSave::VRLDeferredSave(std::function<void()> save, double delaySeconds, Clock clock, Scheduler scheduler)
    : state(std::make_shared<State>())
{
    state->save = std::move(save);
    state->delay = delaySeconds;
    state->clock = clock ? std::move(clock) : Clock(steadySeconds);
    state->scheduler = scheduler ? std::move(scheduler) : Scheduler([](double seconds, std::function<void()> task) {
        dispatch::mainQueue().after(seconds, std::move(task));
    });
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    registry().push_back(this);
}

VRLDeferredSave::~VRLDeferredSave()
{
    {
        std::lock_guard<std::recursive_mutex> lock(registryMutex());
        auto& list = registry();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    state->pending = false;
}

namespace
{

// Sends a task for the change numbered `change` that saves once no change has come for the delay. A task of an
// older change leaves the save to the task of the last one; the last one's task, should the timer run it a moment
// early, sends another for the time still to wait, so the last change is always saved. (A task the queue drops,
// at shutdown, stops no later save.) The task holds the state weakly: once the instance is gone it does nothing.
void scheduleSave(const std::shared_ptr<VRLDeferredSave::State>& state, uint64_t change, double seconds)
{
    state->scheduler(seconds, [weak = std::weak_ptr<VRLDeferredSave::State>(state), change] {
        const std::shared_ptr<VRLDeferredSave::State> live = weak.lock();
        if (live == nullptr || !live->pending || live->changes != change)
            return;
        const double waited = live->clock() - live->lastChange;
        if (waited < live->delay - kToleranceSeconds) {
            scheduleSave(live, change, std::max(live->delay - waited, kToleranceSeconds));
            return;
        }
        live->pending = false;
        live->save();
    });
}

} // namespace

void VRLDeferredSave::changed()
{
    state->lastChange = state->clock();
    state->pending = true;
    scheduleSave(state, ++state->changes, state->delay);
}

bool VRLDeferredSave::isPending() const
{
    return state->pending;
}

void VRLDeferredSave::saveNow()
{
    if (!state->pending)
        return;
    state->pending = false;
    state->save();
}

void VRLDeferredSave::cancel()
{
    state->pending = false;
}

void VRLDeferredSave::runPendingSaves()
{
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    // A copy: a save may make or remove instances.
    const std::vector<VRLDeferredSave*> list = registry();
    for (VRLDeferredSave* save : list) {
        const auto& live = registry();
        if (std::find(live.begin(), live.end(), save) != live.end())
            save->saveNow();
    }
}

#pragma once
// Writes the user's changes soon after they are made, once for a burst of them: changed() asks for a save, which
// runs on the main queue when no change has come for the delay (a dragged slider is saved once, after it stops).
// A killed program so loses at most the changes of its last moment, not those of the whole session. The save
// itself should hand the disk write to a background queue (the user defaults' background writes), so neither the
// main thread nor a request being answered there waits for the disk.
//
// Every instance is registered, so that the save at the application's background and termination can first run
// every save still waiting (runPendingSaves). Main thread; the clock and the scheduler can be replaced (tests).
#include <functional>
#include <memory>

class VRLDeferredSave
{
public:
    /// Seconds without a change before the save runs.
    static constexpr double kDelaySeconds = 0.5;

    /// Seconds on a steady clock.
    using Clock = std::function<double()>;
    /// Runs a task once, the given seconds from now, on the main thread.
    using Scheduler = std::function<void(double seconds, std::function<void()> task)>;

    /// `save` runs on the main thread. Without a clock or a scheduler, the steady clock and the main queue's
    /// delayed submission are used.
    explicit VRLDeferredSave(std::function<void()> save, double delaySeconds = kDelaySeconds, Clock clock = {},
                             Scheduler scheduler = {});
    /// A save still waiting is dropped (a task already scheduled does nothing).
    ~VRLDeferredSave();
    VRLDeferredSave(const VRLDeferredSave&) = delete;
    VRLDeferredSave& operator=(const VRLDeferredSave&) = delete;

    /// Something changed: the save runs once no change has come for the delay.
    void changed();
    /// True while a change waits for its save.
    bool isPending() const;
    /// Runs the waiting save now (nothing when none waits).
    void saveNow();
    /// Forgets the waiting save (everything was written another way).
    void cancel();

    /// Runs the waiting save of every instance now: the full save at the background and at termination calls it
    /// first, so that no change waits past it.
    static void runPendingSaves();

    struct State;

private:
    std::shared_ptr<State> state;
};

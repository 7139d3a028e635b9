#pragma once
// The one clock of every animation on screen (view and layer animations, scroll deceleration, spinners): frame
// callbacks run on the main thread about 60 times a second while any is registered, and not at all otherwise, so
// an idle window costs nothing. Tests switch it to manual time and step it.
#include <functional>
#include <map>
#include <memory>

namespace platform::ui
{

class AnimationClock
{
public:
    using FrameCallback = std::function<void(double now)>;

    static AnimationClock& shared();

    /// Seconds on the animation clock (monotonic; manual time in manual mode).
    double now() const;

    /// Calls `callback` with the clock's time on every frame until removed; returns its handle. Main thread.
    int addFrameCallback(FrameCallback callback);
    /// Stops a callback (also from inside a callback). Unknown handles are ignored.
    void removeFrameCallback(int handle);
    /// Callbacks registered now.
    size_t callbackCount() const { return callbacks.size(); }

    /// Manual time for tests: frames run only through advance. Leaving manual mode goes back to real time.
    void setManual(bool manual, double startSeconds = 0.0);
    bool isManual() const { return manual; }
    /// Manual mode: moves the time forward in frames of at most 1/60 s and runs the callbacks at each.
    void advance(double seconds);

    /// Runs one frame now at the current time (the display timer calls this).
    void tick();

private:
    AnimationClock();
    ~AnimationClock();
    void updateTimer();

    struct Timer;
    std::unique_ptr<Timer> timer;
    std::map<int, FrameCallback> callbacks;
    int nextHandle = 1;
    bool manual = false;
    double manualNow = 0.0;
};

} // namespace platform::ui

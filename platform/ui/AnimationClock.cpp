#include "platform/ui/AnimationClock.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <vector>

namespace platform::ui
{

struct AnimationClock::Timer : juce::Timer {
    explicit Timer(AnimationClock& c) : clock(c) {}
    void timerCallback() override { clock.tick(); }
    AnimationClock& clock;
};

AnimationClock& AnimationClock::shared()
{
    static AnimationClock* clock = new AnimationClock(); // lives to the end of the process, like the display
    return *clock;
}

AnimationClock::AnimationClock() : timer(std::make_unique<Timer>(*this)) {}

AnimationClock::~AnimationClock() = default;

double AnimationClock::now() const
{
    if (manual)
        return manualNow;
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

int AnimationClock::addFrameCallback(FrameCallback callback)
{
    const int handle = nextHandle++;
    callbacks.emplace(handle, std::move(callback));
    updateTimer();
    return handle;
}

void AnimationClock::removeFrameCallback(int handle)
{
    callbacks.erase(handle);
    updateTimer();
}

void AnimationClock::setManual(bool on, double startSeconds)
{
    manual = on;
    manualNow = startSeconds;
    updateTimer();
}

void AnimationClock::advance(double seconds)
{
    if (!manual)
        return;
    constexpr double kFrame = 1.0 / 60.0;
    const double end = manualNow + std::max(0.0, seconds);
    while (manualNow < end) {
        manualNow = std::min(end, manualNow + kFrame);
        tick();
    }
}

void AnimationClock::tick()
{
    const double t = now();
    // Callbacks may add or remove callbacks: run over a snapshot of the handles and skip removed ones.
    std::vector<int> handles;
    handles.reserve(callbacks.size());
    for (const auto& entry : callbacks)
        handles.push_back(entry.first);
    for (const int handle : handles) {
        const auto found = callbacks.find(handle);
        if (found == callbacks.end())
            continue;
        const FrameCallback callback = found->second; // a copy: the callback may remove itself
        callback(t);
    }
}

void AnimationClock::updateTimer()
{
    // JUCE timers fire through the message loop: without one (command-line tools, most tests) nothing would
    // ever run them, so none is started.
    const bool run = !manual && !callbacks.empty() && juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    if (run && !timer->isTimerRunning())
        timer->startTimerHz(60);
    else if (!run && timer->isTimerRunning())
        timer->stopTimer();
}

} // namespace platform::ui

#pragma once
// A view controller that writes its appearance callbacks into a shared log as "<name>.<call>", and helpers
// that tap and drag on a window as a finger would.
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <string>
#include <vector>

namespace testsupport
{

using ControllerLog = std::vector<std::string>;

class LoggingController : public UIViewController
{
public:
    LoggingController(std::string name, ControllerLog& log) : name(std::move(name)), log(log) {}
    void viewWillAppear(bool) override { log.push_back(name + ".willAppear"); }
    void viewDidAppear(bool) override { log.push_back(name + ".didAppear"); }
    void viewWillDisappear(bool) override { log.push_back(name + ".willDisappear"); }
    void viewDidDisappear(bool) override { log.push_back(name + ".didDisappear"); }
    std::string name;
    ControllerLog& log;
};

/// A press and release at one point (window coordinates); returns the time after it.
inline double tap(UIWindow& window, CGPoint point, double time)
{
    window.sendTouchBegan(point, time);
    window.sendTouchEnded(point, time + 0.05);
    return time + 0.5;
}

/// A finger moving from `from` by `by` in `steps` moves 10 ms apart, held still for `pause` seconds, then
/// released; returns the time after it.
inline double drag(UIWindow& window, CGPoint from, CGPoint by, int steps, double time, double pause = 0)
{
    window.sendTouchBegan(from, time);
    CGPoint p = from;
    for (int i = 1; i <= steps; ++i) {
        time += 0.01;
        p = {from.x + by.x * i / steps, from.y + by.y * i / steps};
        window.sendTouchMoved(p, time);
    }
    if (pause > 0) {
        time += pause;
        window.sendTouchMoved(p, time);
    }
    time += 0.01;
    window.sendTouchEnded(p, time);
    return time + 0.5;
}

} // namespace testsupport

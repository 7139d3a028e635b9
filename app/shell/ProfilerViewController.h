#pragma once
// A development overlay: one white label that shows, once a second, the values of profiler entry 0 in
// microseconds. Nothing presents it unless a developer does, after registering an entry under 0.
#include "platform/ui/UIViewController.h"

#include <juce_events/juce_events.h>

#include <memory>

class UILabel;

class ProfilerViewController : public UIViewController
{
public:
    ProfilerViewController();
    ~ProfilerViewController() override;

    /// The base's, then setupOutlets.
    void viewDidLoad() override;
    /// The base's, then a repeating 1 s timer on the main thread that calls timerFired (it keeps running while the
    /// screen is hidden, and stops when the controller goes; a later appearance replaces it).
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    /// The label over the whole view, resized with it, white text.
    void setupOutlets();
    /// Shows entry 0 (values times 1,000,000) in the label; with no entry the label is left as it is.
    void timerFired();

    /// The repeating timer; null before the first appearance.
    juce::Timer* timer() const;
    std::shared_ptr<UILabel> label() const { return textLabel; }

    static constexpr int timerIntervalMs = 1000;
    static constexpr float displayFactor = 1000000.0f;

private:
    class Ticker;
    std::unique_ptr<Ticker> ticker;
    std::shared_ptr<UILabel> textLabel;
};

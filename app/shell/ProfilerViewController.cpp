/*
 * Shows the values of registry entry 0 in a label that fills the view. Each appearance starts a
 * timer whose ticks reach timerFired, which looks the entry up again and has the registry format
 * it into the label.
 */
#include "app/shell/ProfilerViewController.h"

#include "app/shell/ProfilerRegistry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UILabel.h"

// Forwards ticks by plain reference, so it must not outlive its controller.
class ProfilerViewController::Ticker : public juce::Timer
{
public:
    explicit Ticker(ProfilerViewController& owner) : controller(owner) {}
    void timerCallback() override { controller.timerFired(); }

private:
    ProfilerViewController& controller;
};

ProfilerViewController::ProfilerViewController() = default;

juce::Timer* ProfilerViewController::timer() const
{
    return ticker.get();
}

ProfilerViewController::~ProfilerViewController()
{
    // The timer calls back into this controller: it stops with it.
    ticker.reset();
}

void ProfilerViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setupOutlets();
}

void ProfilerViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Replacing the pointer destroys any earlier ticker, which stops its timer, so repeated
    // appearances leave one running.
    ticker = std::make_unique<Ticker>(*this);
    ticker->startTimer(timerIntervalMs);
}

void ProfilerViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
}

void ProfilerViewController::setupOutlets()
{
    auto root = view();
    textLabel = std::make_shared<UILabel>(root->bounds());
    textLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    textLabel->setTextColor(UIColor::whiteColor());
    root->addSubview(textLabel);
}

void ProfilerViewController::timerFired()
{
    const ProfilerEntry* entry = ProfilerRegistry::find(0);
    // Without a registered entry the label keeps its last text, and the next tick tries again.
    if (entry == nullptr)
        return;
    // The callback runs before dump returns, so capturing this is enough.
    ProfilerRegistry::dump(
        entry,
        [this](const std::string& text) {
            if (textLabel)
                textLabel->setText(text);
        },
        displayFactor);
}

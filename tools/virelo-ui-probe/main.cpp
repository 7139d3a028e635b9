// virelo-ui-probe: a window holding one view scaled by 2 about its centre that reports the touches it gets, for
// the test that clicks the real window on a virtual display. Prints "ready X Y" (the screen position of the
// window's content) once the window shows, then "began x y", "moved x y from px py" and "ended x y from px py"
// in the view's own coordinates; exits when the touch ends, or after a minute.
#include "platform/ui/UIWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{

class TouchTarget : public UIView
{
public:
    using UIView::UIView;

    void touchesBegan(const UITouchSet& touches, UIEvent*) override { report("began", touches, false); }
    void touchesMoved(const UITouchSet& touches, UIEvent*) override { report("moved", touches, true); }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override
    {
        report("ended", touches, true);
        juce::JUCEApplicationBase::quit();
    }
    void touchesCancelled(const UITouchSet& touches, UIEvent*) override { report("cancelled", touches, true); }

private:
    void report(const char* what, const UITouchSet& touches, bool withPrevious)
    {
        const auto& t = *touches.begin();
        const auto p = t->locationInView(this);
        if (withPrevious) {
            const auto q = t->previousLocationInView(this);
            std::printf("%s %.2f %.2f from %.2f %.2f\n", what, p.x, p.y, q.x, q.y);
        } else
            std::printf("%s %.2f %.2f\n", what, p.x, p.y);
        std::fflush(stdout);
    }
};

// Reports the content's screen position once the window is on screen.
class ReadyReporter : public juce::Timer
{
public:
    explicit ReadyReporter(UIWindow& w) : window(w) { startTimer(50); }
    void timerCallback() override
    {
        auto* host = window.hostComponent();
        if (host == nullptr || !host->isShowing())
            return;
        stopTimer();
        const auto p = host->getScreenPosition();
        std::printf("ready %d %d\n", p.x, p.y);
        std::fflush(stdout);
    }

private:
    UIWindow& window;
};

// A JUCE application, as the player is: JUCE then also guards against X errors of window managers' properties
// that a bare display lacks.
class ProbeApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "virelo-ui-probe"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
        auto root = UIView::create();
        root->setBackgroundColor(UIColor::colorWithWhite(0.1, 1));
        window->setRootView(root);
        auto target = std::make_shared<TouchTarget>(CGRectMake(100, 200, 100, 60));
        target->setBackgroundColor(UIColor::colorWithRed(0.2, 0.6, 0.9, 1));
        target->setTransform(CGAffineTransformMakeScale(2, 2)); // covers x 50..250, y 170..290 of the window
        root->addSubview(target);
        window->makeKeyAndVisible("Virelo probe");
        ready = std::make_unique<ReadyReporter>(*window);
        juce::Timer::callAfterDelay(60000, [] { juce::JUCEApplicationBase::quit(); });
    }

    void shutdown() override
    {
        ready.reset();
        window.reset();
    }

private:
    std::shared_ptr<UIWindow> window;
    std::unique_ptr<ReadyReporter> ready;
};

} // namespace

START_JUCE_APPLICATION(ProbeApplication)

// virelo-ui-probe: a window holding one view scaled by 2 about its centre that reports the touches it gets, for
// the test that clicks the real window on a virtual display. Prints "ready X Y" (the screen position of the
// window's content) once the window shows, then "began x y", "moved x y from px py" and "ended x y from px py"
// in the view's own coordinates; exits when the touch ends, or after a minute.
// With --controls it shows a scroll view (top 300 points, content 3000 points tall) and a text field at
// (20, 400, 300, 40) instead, and prints "scrolled x y" as the content moves, "editing" when the field begins
// editing, "change location length text" for each change the field's delegate is asked about, and
// "return text" when the return key is pressed, then exits.
// With --chooser it opens the document chooser (title "Import", WAV and FLAC files, or any file) once the window
// shows, prints where its panel, filter box and Cancel button are on the screen ("panel X Y W H", "filter ...",
// "cancel ...") and "chooser" then, "name T" after each change of its file-name field, "chosen path" for each chosen
// file (or "cancelled") when it is answered, and exits.
// With --japanese it shows a text field at (20, 400, 300, 40), white text on black, and under it a label at
// (20, 460, 300, 40) in the field's font and colours that shows the field's text after each change; it prints
// "editing" when the field begins editing, "text T" after each change, and "return T" on the return key, then
// exits.
// With --loop, once the window shows, it checks two things of the main loop's painting and exits. First it opens a
// small window and a cover over it, then hides the cover: the display's word that the small window is exposed again
// reaches Xlib's queue (read there by a look at the mouse) before the loop's painting runs once; it prints
// "queued-paint N", N being how often that one run painted the small window. Then it has JUCE read the displays
// again (as after a change of the desktop's settings: their real rates come back), runs the loop's rest keeping
// twice and prints "rates R S slowed A B": the rate of the window's display after the reading (0 when the display
// gives none) and after the first keeping, and how many times the keeping had to slow the windows again after the
// first and after the second. Last it times the ticks of JUCE's own paint timers of its N windows and prints
// "paint-timers N first F gap G": the least delay from then to a window's first tick and the least time between a
// window's first and second tick, in milliseconds (-1 when a window did not tick twice within 8 s).
// With --lifecycle its window is the application's key window: it prints "window ID" (the X window's number) once
// the window shows, then the application's life-cycle notifications as they come: "active", "inactive",
// "background" and "foreground"; it exits after a minute (a test ends it sooner).
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/DocumentChooser.h"
#include "platform/ui/FileChooserPanel.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/WindowPaint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// Prints the text of the chooser's file-name field after each change.
class FileNameReporter : public juce::TextEditor::Listener
{
public:
    void textEditorTextChanged(juce::TextEditor& field) override
    {
        std::printf("name %s\n", field.getText().toRawUTF8());
        std::fflush(stdout);
    }
};

class ControlsReporter : public UIScrollViewDelegate, public UITextFieldDelegate
{
public:
    void scrollViewDidScroll(UIScrollView* view) override
    {
        std::printf("scrolled %.2f %.2f\n", view->contentOffset().x, view->contentOffset().y);
        std::fflush(stdout);
    }
    void textFieldDidBeginEditing(UITextField*) override
    {
        std::printf("editing\n");
        std::fflush(stdout);
    }
    bool textField(UITextField*, NSRange range, const std::string& text) override
    {
        std::printf("change %zu %zu %s\n", range.location, range.length, text.c_str());
        std::fflush(stdout);
        return true;
    }
    bool textFieldShouldReturn(UITextField* field) override
    {
        std::printf("return %s\n", field->text().c_str());
        std::fflush(stdout);
        juce::JUCEApplicationBase::quit();
        return true;
    }
};

// Reports the content's screen position once the window is on screen.
class ReadyReporter : public juce::Timer
{
public:
    ReadyReporter(UIWindow& w, std::function<void()> then) : window(w), whenReady(std::move(then)) { startTimer(50); }
    void timerCallback() override
    {
        auto* host = window.hostComponent();
        if (host == nullptr || !host->isShowing())
            return;
        stopTimer();
        const auto p = host->getScreenPosition();
        std::printf("ready %d %d\n", p.x, p.y);
        std::fflush(stdout);
        if (whenReady)
            whenReady();
    }

private:
    UIWindow& window;
    std::function<void()> whenReady;
};

// Ends the program after a minute if the test driving it never finishes (a member, so nothing is left behind
// when the program ends earlier).
class QuitTimer : public juce::Timer
{
public:
    QuitTimer() { startTimer(60000); }
    void timerCallback() override { juce::JUCEApplicationBase::quit(); }
};

// Handles the window events that Xlib holds in its queue, every 10 ms. The probe runs JUCE's own loop, which sleeps
// in poll() on the display's connection: an event that Xlib read into its queue meanwhile (JUCE's paint timer looks
// for finished paints, and takes in whatever else has arrived) then waits for the next one from the display, a
// click's release for as long as the mouse rests. The programs' own loop handles them after every step
// (WindowPaint::handleQueuedEvents); this is the probe's stand-in for it.
class QueuedEventsTaker : public juce::Timer
{
public:
    QueuedEventsTaker() { startTimer(10); }
    void timerCallback() override { platform::ui::WindowPaint::handleQueuedEvents(); }
};

// Prints the application's life-cycle notifications, one word each, as the key window's focus and minimised state
// drive them.
class LifeCycleReporter
{
public:
    LifeCycleReporter()
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        const std::pair<const char*, const char*> words[] = {
            {UIApplication::didBecomeActiveNotification, "active"},
            {UIApplication::willResignActiveNotification, "inactive"},
            {UIApplication::didEnterBackgroundNotification, "background"},
            {UIApplication::willEnterForegroundNotification, "foreground"},
        };
        for (const auto& [name, word] : words)
            observers.emplace_back(
                center, center.addObserver(name, [word = word](const std::string&, const void*, const auto&) {
                    std::printf("%s\n", word);
                    std::fflush(stdout);
                }));
    }

private:
    std::vector<platform::ScopedObserver> observers;
};

// A window that counts its paints, a cover over it, and the steps of the --loop check (a timer, so that the
// display has shown each window before the next step).
class QueuedExpose : private juce::Timer
{
public:
    explicit QueuedExpose(std::function<void()> then) : whenDone(std::move(then))
    {
        for (auto* window : {&counted, &cover}) {
            window->setOpaque(true);
            window->setBounds(600, 400, 120, 120);
        }
        counted.addToDesktop(0);
        counted.setVisible(true);
        startTimer(100);
    }

private:
    struct Counted : juce::Component {
        int paints = 0;
        void paint(juce::Graphics& g) override
        {
            ++paints;
            g.fillAll(juce::Colours::darkgreen);
        }
    };

    void timerCallback() override
    {
        if (step == 0 && counted.paints == 0)
            return;
        if (step == 0) {
            cover.addToDesktop(0);
            cover.setVisible(true);
        }
        if (++step < 5) // the cover is shown and drawn, and nothing else is on its way
            return;
        stopTimer();
        const int before = counted.paints;
        cover.setVisible(false);
        // A reply from the display: Xlib reads everything that came before it (the expose) into its queue.
        (void)juce::Desktop::getMousePosition();
        platform::ui::WindowPaint::paintAllPendingAreas();
        std::printf("queued-paint %d\n", counted.paints - before);
        std::fflush(stdout);
        whenDone();
    }

    Counted counted, cover;
    int step = 0;
    std::function<void()> whenDone;
};

// Times the real paint timers of every window JUCE has (JUCE calls a window's refresh listeners from that timer,
// each tick) from the moment it is made: the delay to each window's first tick and the time between its first and
// its second, the least of each over the windows; -1 when a window did not tick twice within 8 s.
class PaintTimerWatch : private juce::Timer
{
public:
    explicit PaintTimerWatch(std::function<void(int windows, double firstMs, double gapMs)> then)
        : whenDone(std::move(then)), start(juce::Time::getMillisecondCounterHiRes())
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* peer = juce::ComponentPeer::getPeer(i))
                ticks.push_back(std::make_unique<Ticks>(*peer));
        startTimer(20);
    }

    ~PaintTimerWatch() override
    {
        for (auto& t : ticks)
            if (juce::ComponentPeer::isValidPeer(&t->peer))
                t->peer.removeVBlankListener(t.get());
    }

private:
    struct Ticks : juce::ComponentPeer::VBlankListener {
        explicit Ticks(juce::ComponentPeer& p) : peer(p) { peer.addVBlankListener(this); }
        void onVBlank() override
        {
            if (times.size() < 2)
                times.push_back(juce::Time::getMillisecondCounterHiRes());
        }
        juce::ComponentPeer& peer;
        std::vector<double> times;
    };

    void timerCallback() override
    {
        const bool allTwice =
            std::all_of(ticks.begin(), ticks.end(), [](const auto& t) { return t->times.size() == 2; });
        if (!allTwice && juce::Time::getMillisecondCounterHiRes() - start < 8000.0)
            return;
        stopTimer();
        // A window that missed a tick gives -1, which is then the least.
        double first = ticks.empty() ? -1.0 : 1e12, gap = first;
        for (const auto& t : ticks) {
            first = std::min(first, t->times.empty() ? -1.0 : t->times[0] - start);
            gap = std::min(gap, t->times.size() < 2 ? -1.0 : t->times[1] - t->times[0]);
        }
        whenDone(static_cast<int>(ticks.size()), first, gap);
    }

    std::function<void(int, double, double)> whenDone;
    const double start;
    std::vector<std::unique_ptr<Ticks>> ticks;
};

// A JUCE application, as the player is: JUCE then also guards against X errors of window managers' properties
// that a bare display lacks.
class ProbeApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "virelo-ui-probe"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& arguments) override
    {
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
        auto root = UIView::create();
        root->setBackgroundColor(UIColor::colorWithWhite(0.1, 1));
        window->setRootView(root);
        if (arguments.contains("--controls")) {
            auto scroll = UIScrollView::create(CGRectMake(0, 0, 375, 300));
            scroll->setContentSize({375, 3000});
            scroll->setDelegate(&reporter);
            root->addSubview(scroll);
            auto field = UITextField::create(CGRectMake(20, 400, 300, 40));
            field->setBackgroundColor(UIColor::whiteColor());
            field->setDelegate(&reporter);
            root->addSubview(field);
        } else if (arguments.contains("--japanese")) {
            addFieldOverLabel(*root);
        } else if (!arguments.contains("--chooser") && !arguments.contains("--lifecycle")) {
            addTouchTarget(*root);
        }
        if (arguments.contains("--lifecycle")) {
            // The key window before it shows: the first focus already counts.
            lifeCycle = std::make_unique<LifeCycleReporter>();
            UIApplication::sharedApplication().setKeyWindow(window);
        }
        window->makeKeyAndVisible("Virelo probe");
        std::function<void()> then;
        if (arguments.contains("--chooser"))
            then = [this] { openChooser(); };
        else if (arguments.contains("--loop"))
            then = [this] { queued = std::make_unique<QueuedExpose>([this] { checkRest(); }); };
        else if (arguments.contains("--lifecycle"))
            then = [this] {
                const auto* peer = window->hostComponent()->getPeer();
                std::printf("window %ju\n",
                            static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(peer->getNativeHandle())));
                std::fflush(stdout);
            };
        ready = std::make_unique<ReadyReporter>(*window, std::move(then));
        quitTimer = std::make_unique<QuitTimer>();
        // Not while the loop's painting is checked: it times JUCE's timers and looks at Xlib's queue itself.
        if (!arguments.contains("--loop"))
            queuedEvents = std::make_unique<QueuedEventsTaker>();
    }

    void addTouchTarget(UIView& root)
    {
        auto target = std::make_shared<TouchTarget>(CGRectMake(100, 200, 100, 60));
        target->setBackgroundColor(UIColor::colorWithRed(0.2, 0.6, 0.9, 1));
        target->setTransform(CGAffineTransformMakeScale(2, 2)); // covers x 50..250, y 170..290 of the window
        root.addSubview(target);
    }

    void checkRest()
    {
        namespace paint = platform::ui::WindowPaint;
        auto rate = [this] {
            const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(
                window->hostComponent()->getScreenBounds());
            return display != nullptr ? display->verticalFrequencyHz.value_or(0.0) : -1.0;
        };
        paint::takeOverPainting(true);
        // JUCE's reading of the displays after a change of the desktop's settings (a protected call of the peers).
        struct DisplayReader : juce::ComponentPeer {
            using juce::ComponentPeer::forceDisplayUpdate;
        };
        DisplayReader::forceDisplayUpdate();
        const double real = rate();
        paint::keepRest();
        const double slowed = rate();
        const int first = paint::timesSlowedAgain();
        paint::keepRest();
        std::printf("rates %g %g slowed %d %d\n", real, slowed, first, paint::timesSlowedAgain());
        std::fflush(stdout);
        // What the windows were told reaches them (a reply from the display comes after it, and Xlib keeps it);
        // JUCE handles it now, setting each window's paint timer. From here on they tick at the rate they were set to.
        (void)juce::Desktop::getMousePosition();
        paint::handleQueuedEvents();
        timerWatch = std::make_unique<PaintTimerWatch>([](int windows, double firstMs, double gapMs) {
            std::printf("paint-timers %d first %.0f gap %.0f\n", windows, firstMs, gapMs);
            std::fflush(stdout);
            platform::ui::WindowPaint::takeOverPainting(false);
            juce::JUCEApplicationBase::quit();
        });
    }

    void openChooser()
    {
        chooser = platform::ui::DocumentChooser::make();
        platform::ui::DocumentChooser::Request request;
        request.title = "Import";
        request.extensions = std::vector<std::string>{"wav", "flac"};
        request.offersAllFiles = true;
        request.allowsMultipleSelection = true;
        chooser->chooseFiles(request, [](std::vector<std::filesystem::path> chosen) {
            if (chosen.empty())
                std::printf("cancelled\n");
            for (const auto& file : chosen)
                std::printf("chosen %s\n", file.c_str());
            std::fflush(stdout);
            juce::JUCEApplicationBase::quit();
        });
        if (auto* panel = chooserPanel()) {
            reportChooserPlaces(*panel);
            panel->fileNameField().addListener(&fileNameReporter);
        }
        std::printf("chooser\n");
        std::fflush(stdout);
    }

    // The chooser's panel, in its dialog on the desktop.
    static platform::ui::FileChooserPanel* chooserPanel()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*>(desktop.getComponent(i)))
                if (auto* panel = dynamic_cast<platform::ui::FileChooserPanel*>(dialog->getContentComponent()))
                    return panel;
        return nullptr;
    }

    // Where the chooser's panel and two of its controls are on the screen.
    static void reportChooserPlaces(platform::ui::FileChooserPanel& panel)
    {
        auto report = [](const char* what, const juce::Component& c) {
            const auto r = c.getScreenBounds();
            std::printf("%s %d %d %d %d\n", what, r.getX(), r.getY(), r.getWidth(), r.getHeight());
        };
        report("panel", panel);
        report("filter", panel.filterChoice());
        for (auto* child : panel.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child);
                button != nullptr && button->getButtonText() == "Cancel")
                report("cancel", *button);
    }

    void addFieldOverLabel(UIView& root)
    {
        auto field = UITextField::create(CGRectMake(20, 400, 300, 40));
        field->setBackgroundColor(UIColor::blackColor());
        field->setTextColor(UIColor::whiteColor());
        field->setDelegate(&reporter);
        root.addSubview(field);
        auto label = UILabel::create(CGRectMake(20, 460, 300, 40));
        label->setBackgroundColor(UIColor::blackColor());
        label->setTextColor(UIColor::whiteColor());
        label->setFont(field->font());
        root.addSubview(label);
        UITextField* typed = field.get();
        std::weak_ptr<UILabel> shown = label;
        field->addTarget(
            [typed, shown](UIControl*, UIEvent*) {
                if (auto l = shown.lock())
                    l->setText(typed->text());
                std::printf("text %s\n", typed->text().c_str());
                std::fflush(stdout);
            },
            UIControlEventEditingChanged);
    }

    void shutdown() override
    {
        queuedEvents.reset();
        timerWatch.reset();
        chooser.reset();
        quitTimer.reset();
        ready.reset();
        UIApplication::sharedApplication().setKeyWindow(nullptr);
        lifeCycle.reset();
        window.reset();
    }

private:
    std::shared_ptr<UIWindow> window;
    std::unique_ptr<ReadyReporter> ready;
    std::unique_ptr<QuitTimer> quitTimer;
    std::unique_ptr<QueuedEventsTaker> queuedEvents;
    std::unique_ptr<platform::ui::DocumentChooser> chooser;
    std::unique_ptr<QueuedExpose> queued;
    std::unique_ptr<PaintTimerWatch> timerWatch;
    std::unique_ptr<LifeCycleReporter> lifeCycle;
    ControlsReporter reporter;
    FileNameReporter fileNameReporter;
};

} // namespace

START_JUCE_APPLICATION(ProbeApplication)

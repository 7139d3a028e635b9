// The search controller presented by a screen in a window: the bar placed at the top with Cancel and the scope
// bar, the results controller added as a child under the bar and shown while there is text, the updater told at
// activation, changes and the end, the delegate's will/did calls around presentation and dismissal, Cancel,
// the dimming when asked for, touches let through to the screen beneath where nothing of the search shows, the
// keyboard kept by the bar when the results take first responder as they appear, typing begun while the
// presentation runs reaching the bar in order, and the whole presentation left to the results while the bar is
// hidden.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISearchController.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using platform::ui::AnimationClock;

struct SearchLog {
    std::vector<std::string> calls;
};

struct Results : UIViewController {
    explicit Results(SearchLog& log) : log(log) {}
    void viewWillAppear(bool animated) override
    {
        UIViewController::viewWillAppear(animated);
        log.calls.push_back("results.willAppear");
    }
    void viewDidDisappear(bool animated) override
    {
        UIViewController::viewDidDisappear(animated);
        log.calls.push_back("results.didDisappear");
    }
    SearchLog& log;
};

struct Listener : UISearchControllerDelegate, UISearchResultsUpdating, UISearchBarDelegate {
    explicit Listener(SearchLog& log) : log(log) {}
    void willPresentSearchController(UISearchController*) override { log.calls.push_back("willPresent"); }
    void didPresentSearchController(UISearchController*) override { log.calls.push_back("didPresent"); }
    void willDismissSearchController(UISearchController*) override { log.calls.push_back("willDismiss"); }
    void didDismissSearchController(UISearchController*) override { log.calls.push_back("didDismiss"); }
    void updateSearchResultsForSearchController(UISearchController* c) override
    {
        log.calls.push_back("update:" + c->searchBar()->text() + (c->isActive() ? "" : " (inactive)"));
    }
    void searchBarTextDidBeginEditing(UISearchBar*) override { log.calls.push_back("bar.didBegin"); }
    void searchBarTextDidEndEditing(UISearchBar*) override { log.calls.push_back("bar.didEnd"); }
    void searchBarCancelButtonClicked(UISearchBar*) override
    {
        log.calls.push_back("bar.cancel");
        if (onCancel)
            onCancel();
    }
    std::function<void()> onCancel;
    SearchLog& log;
};

class SearchController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 50.0);
        window->setRootViewController(host);
        window->layoutIfNeeded();
        // A button filling the screen beneath, as the library screen's dim button does.
        beneath->setFrame(host->view()->bounds());
        beneath->addTarget([this](UIControl*, UIEvent*) { ++beneathTouches; }, UIControlEventTouchUpInside);
        host->view()->addSubview(beneath);

        search->setSearchResultsUpdater(&listener);
        search->setDelegate(&listener);
        search->setDimsBackgroundDuringPresentation(false);
        search->setHidesNavigationBarDuringPresentation(false);
        search->searchBar()->setDelegate(&listener);
        search->searchBar()->setScopeButtonTitles({"iPod", "Hi-Res"});
        search->searchBar()->setFrame(CGRectMake(0, 0, 375, 44));
    }
    void TearDown() override
    {
        search->searchBar()->setDelegate(nullptr);
        search->searchBar()->resignFirstResponder();
        AnimationClock::shared().setManual(false);
    }
    void tap(CGPoint p)
    {
        window->layoutIfNeeded();
        window->sendTouchBegan(p, time);
        window->sendTouchEnded(p, time + 0.05);
        time += 1;
    }

    double time = 1;
    SearchLog log;
    Listener listener{log};
    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIViewController> host = std::make_shared<UIViewController>();
    std::shared_ptr<UIButton> beneath = std::make_shared<UIButton>(CGRectZero, UIButtonTypeCustom);
    int beneathTouches = 0;
    std::shared_ptr<Results> results = std::make_shared<Results>(log);
    std::shared_ptr<UISearchController> search = UISearchController::create(results);
};

TEST_F(SearchController, PresentingActivatesAndShowsTheResultsUnderTheBarWhileThereIsText)
{
    EXPECT_FALSE(search->isActive());
    host->presentViewController(search, false);
    ASSERT_EQ(host->presentedViewController(), search.get());
    EXPECT_TRUE(search->isActive());
    window->layoutIfNeeded();

    // The bar at the top of the presentation, with Cancel and the scope bar; editing.
    auto* bar = search->searchBar();
    EXPECT_TRUE(bar->isDescendantOfView(search->view().get()));
    EXPECT_TRUE(bar->showsCancelButton());
    EXPECT_TRUE(bar->showsScopeBar());
    EXPECT_DOUBLE_EQ(bar->frame().origin.y, 0);
    EXPECT_DOUBLE_EQ(bar->frame().size.height, 88);
    EXPECT_DOUBLE_EQ(bar->frame().size.width, 375);
    EXPECT_TRUE(bar->isEditing());

    // The results controller is a child; its view lies under the bar, hidden while the text is empty.
    EXPECT_EQ(results->parentViewController(), search.get());
    auto resultsView = results->view();
    EXPECT_TRUE(resultsView->isDescendantOfView(window.get()));
    EXPECT_EQ(resultsView->frame(), CGRectMake(0, 88, 375, 667 - 88));
    EXPECT_TRUE(resultsView->isHidden());
    bar->searchTextField()->insertText("Bill");
    EXPECT_FALSE(resultsView->isHidden());
    bar->searchTextField()->deleteBackward();
    bar->searchTextField()->deleteBackward();
    bar->searchTextField()->deleteBackward();
    bar->searchTextField()->deleteBackward();
    EXPECT_TRUE(resultsView->isHidden());

    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"willPresent", "update:", "results.willAppear", "bar.didBegin", "didPresent",
                                        "update:Bill", "update:Bil", "update:Bi", "update:B", "update:"}));
}

TEST_F(SearchController, ScopeChangesReachTheUpdater)
{
    host->presentViewController(search, false);
    window->layoutIfNeeded();
    log.calls.clear();
    auto* scope = search->searchBar()->scopeBar();
    const CGRect second = scope->convertRectToView(scope->segmentRect(1), nullptr);
    tap({CGRectGetMidX(second), CGRectGetMidY(second)});
    EXPECT_EQ(search->searchBar()->selectedScopeButtonIndex(), 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"update:"}));
}

TEST_F(SearchController, DeactivatingRemovesTheResultsAndTheBar)
{
    host->presentViewController(search, false);
    search->searchBar()->searchTextField()->insertText("Evans");
    log.calls.clear();
    search->setActive(false); // animated: over once the clock has run
    AnimationClock::shared().advance(UIViewController::presentationDuration + 0.1);

    EXPECT_FALSE(search->isActive());
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(results->parentViewController(), nullptr);
    EXPECT_EQ(results->view()->superview(), nullptr);
    EXPECT_EQ(search->searchBar()->superview(), nullptr);
    EXPECT_FALSE(search->searchBar()->showsCancelButton());
    EXPECT_FALSE(search->searchBar()->isEditing());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"willDismiss", "bar.didEnd", "results.didDisappear",
                                                   "update:Evans (inactive)", "didDismiss"}));

    // Presented again, it shows the same results controller under the bar once more.
    log.calls.clear();
    host->presentViewController(search, false);
    EXPECT_TRUE(search->isActive());
    EXPECT_EQ(results->parentViewController(), search.get());
    EXPECT_FALSE(results->view()->isHidden());
}

TEST_F(SearchController, CancelClearsTheTextAndEndsTheSearch)
{
    host->presentViewController(search, false);
    search->searchBar()->searchTextField()->insertText("Monk");
    window->layoutIfNeeded();
    log.calls.clear();
    auto* cancel = search->searchBar()->cancelButton();
    const CGRect r = cancel->convertRectToView(cancel->bounds(), nullptr);
    tap({CGRectGetMidX(r), CGRectGetMidY(r)});
    AnimationClock::shared().advance(UIViewController::presentationDuration + 0.1);

    EXPECT_FALSE(search->isActive());
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(search->searchBar()->text(), "");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"bar.cancel", "willDismiss", "bar.didEnd", "results.didDisappear",
                                                   "update: (inactive)", "didDismiss"}));
}

TEST_F(SearchController, CancelWhoseListenerDismissesItselfEndsTheSearchOnce)
{
    host->presentViewController(search, false);
    int completions = 0;
    listener.onCancel = [&] { host->dismissViewControllerAnimated(true, [&] { ++completions; }); };
    window->layoutIfNeeded();
    log.calls.clear();
    auto* cancel = search->searchBar()->cancelButton();
    const CGRect r = cancel->convertRectToView(cancel->bounds(), nullptr);
    tap({CGRectGetMidX(r), CGRectGetMidY(r)});
    AnimationClock::shared().advance(UIViewController::presentationDuration + 0.1);

    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(search->isActive());
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "didDismiss"), 1);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "willDismiss"), 1);
}

TEST_F(SearchController, TouchesWhereNothingShowsReachTheScreenBeneath)
{
    host->presentViewController(search, false);
    window->layoutIfNeeded();
    // Empty text: the results are hidden, so a touch below the bar reaches the button beneath.
    tap({180, 400});
    EXPECT_EQ(beneathTouches, 1);
    // A touch on the bar does not.
    tap({180, 22});
    EXPECT_EQ(beneathTouches, 1);
    // With text the results take the touch.
    search->searchBar()->searchTextField()->insertText("x");
    tap({180, 400});
    EXPECT_EQ(beneathTouches, 1);
    EXPECT_TRUE(search->isActive());
}

// A results screen that becomes first responder when it appears (as the screens that receive remote-control
// events do).
struct ResponderResults : UIViewController {
    bool canBecomeFirstResponder() const override { return true; }
    void viewDidAppear(bool animated) override
    {
        UIViewController::viewDidAppear(animated);
        tookFirstResponder = becomeFirstResponder();
    }
    bool tookFirstResponder = false;
};

struct ResponderCase {
    std::string name;
    bool animated;
};

class SearchBarKeyboard : public SearchController, public ::testing::WithParamInterface<ResponderCase>
{
};

TEST_P(SearchBarKeyboard, StaysWithTheBarWhenTheResultsTakeFirstResponderAsTheyAppear)
{
    auto responding = std::make_shared<ResponderResults>();
    auto withResponder = UISearchController::create(responding);
    withResponder->searchBar()->setDelegate(&listener);
    bool completed = false;
    host->presentViewController(withResponder, GetParam().animated, [&] { completed = true; });
    AnimationClock::shared().advance(UIViewController::presentationDuration + 0.1);
    ASSERT_TRUE(completed);
    EXPECT_TRUE(responding->tookFirstResponder) << "the results appeared first";
    UISearchBar* bar = withResponder->searchBar();
    EXPECT_TRUE(bar->isEditing());
    EXPECT_EQ(UIResponder::currentFirstResponder(), bar->searchTextField());
    // What is typed next reaches the bar.
    EXPECT_TRUE(bar->searchTextField()->insertText("Blue"));
    EXPECT_EQ(bar->text(), "Blue");
    EXPECT_EQ(log.calls.back(), "bar.didBegin") << "editing did not end";
    withResponder->searchBar()->setDelegate(nullptr);
    bar->resignFirstResponder();
}

INSTANTIATE_TEST_SUITE_P(Presentations, SearchBarKeyboard,
                         ::testing::Values(ResponderCase{"Animated", true}, ResponderCase{"Immediate", false}),
                         testsupport::byName);

// Key presses as the window gets them from the desktop when no editor takes them.
std::vector<juce::KeyPress> keysOf(const std::string& text)
{
    std::vector<juce::KeyPress> keys;
    for (const char c : text)
        keys.emplace_back(c == '\b' ? juce::KeyPress::backspaceKey : (int)c, juce::ModifierKeys(),
                          c == '\b' ? 0 : (juce::juce_wchar)c);
    return keys;
}

// Typing that begins while the presentation is still running (every 40 ms from the click on, or from a moment
// later) reaches the bar whole and in order once it takes the keyboard, with what is typed after.
struct EarlyTypingCase {
    std::string name;
    double firstKeyAfter; // seconds after the presentation began
};

void PrintTo(const EarlyTypingCase& c, std::ostream* os)
{
    *os << c.name;
}

class SearchBarEarlyTyping : public SearchController, public ::testing::WithParamInterface<EarlyTypingCase>
{
};

TEST_P(SearchBarEarlyTyping, ReachesTheBarInOrderOnceItTakesTheKeyboard)
{
    host->presentViewController(search, true);
    const double keyInterval = 0.04;
    double now = 0;
    AnimationClock::shared().advance(GetParam().firstKeyAfter);
    now += GetParam().firstKeyAfter;
    for (const auto& key : keysOf("aurora")) {
        UITextField* field = search->searchBar()->searchTextField();
        if (field->isEditing())
            field->insertText(juce::String::charToString(key.getTextCharacter()).toStdString()); // its editor's
        else
            EXPECT_TRUE(window->sendKeyPress(key)) << "kept at " << now << " s";
        AnimationClock::shared().advance(keyInterval);
        now += keyInterval;
    }
    AnimationClock::shared().advance(UIViewController::presentationDuration);
    EXPECT_TRUE(search->searchBar()->isEditing());
    EXPECT_EQ(search->searchBar()->text(), "aurora");
    std::vector<std::string> updates;
    for (const auto& call : log.calls)
        if (call.rfind("update:", 0) == 0)
            updates.push_back(call);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back(), "update:aurora");
    EXPECT_FALSE(search->searchBar()->searchTextField()->isAwaitingKeyboard());
    // Typing goes on as usual; keys no editor takes are kept for nobody now.
    EXPECT_FALSE(window->sendKeyPress(keysOf("x").front()));
    EXPECT_EQ(search->searchBar()->text(), "aurora");
}

INSTANTIATE_TEST_SUITE_P(Moments, SearchBarEarlyTyping,
                         ::testing::Values(EarlyTypingCase{"AtOnce", 0}, EarlyTypingCase{"After100ms", 0.1},
                                           EarlyTypingCase{"After200ms", 0.2}),
                         testsupport::byName);

TEST_F(SearchController, EarlyBackspaceAndReturnAreTypedAsKeys)
{
    host->presentViewController(search, true);
    for (const auto& key : keysOf("aurx\bora"))
        EXPECT_TRUE(window->sendKeyPress(key));
    EXPECT_TRUE(window->sendKeyPress(juce::KeyPress(juce::KeyPress::returnKey)));
    AnimationClock::shared().advance(UIViewController::presentationDuration + 0.1);
    EXPECT_EQ(search->searchBar()->text(), "aurora");
    EXPECT_TRUE(search->searchBar()->isEditing());
}

// A bar whose delegate does not let editing begin.
struct RefusingBar : UISearchBarDelegate {
    bool searchBarShouldBeginEditing(UISearchBar*) override { return false; }
};

TEST_F(SearchController, KeysKeptForABarThatDoesNotTakeTheKeyboardReachNoField)
{
    RefusingBar refusing;
    search->searchBar()->setDelegate(&refusing);
    host->presentViewController(search, true);
    for (const auto& key : keysOf("lost"))
        EXPECT_TRUE(window->sendKeyPress(key));
    AnimationClock::shared().advance(UIViewController::presentationDuration + 0.1);
    EXPECT_FALSE(search->searchBar()->isEditing());
    EXPECT_EQ(search->searchBar()->text(), "");
    EXPECT_FALSE(search->searchBar()->searchTextField()->isAwaitingKeyboard());
    // Another field that takes the keyboard later gets none of them, and nothing is kept any more.
    auto field = UITextField::create(CGRectMake(20, 300, 200, 30));
    host->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(window->sendKeyPress(keysOf("x").front()));
    field->resignFirstResponder();
    search->searchBar()->setDelegate(&listener);
}

TEST_F(SearchController, HiddenBarLeavesTheWholePresentationToTheResults)
{
    host->presentViewController(search, false);
    search->searchBar()->searchTextField()->insertText("x");
    window->layoutIfNeeded();
    auto resultsView = results->view();
    ASSERT_EQ(resultsView->frame(), CGRectMake(0, 88, 375, 667 - 88));
    // A screen pushed over the results hides the bar: the results take the whole presentation at once.
    search->searchBar()->setHidden(true);
    EXPECT_EQ(resultsView->frame(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(resultsView->convertRectToView(resultsView->bounds(), nullptr), window->bounds());
    // Shown again (the results come back): under the bar again.
    search->searchBar()->setHidden(false);
    EXPECT_EQ(resultsView->frame(), CGRectMake(0, 88, 375, 667 - 88));
    // A new size of the window keeps the rule.
    search->searchBar()->setHidden(true);
    window->setFrame(CGRectMake(0, 0, 420, 800));
    window->layoutIfNeeded();
    EXPECT_EQ(resultsView->frame(), CGRectMake(0, 0, 420, 800));
}

// A results screen that hides the bar as it disappears (as the library's search screen does).
struct HidingResults : UIViewController {
    void viewWillDisappear(bool animated) override
    {
        UIViewController::viewWillDisappear(animated);
        if (search != nullptr)
            search->searchBar()->setHidden(true);
    }
    UISearchController* search = nullptr;
};

TEST_F(SearchController, ResultsStayUnderTheBarWhileTheEndingSearchFadesOut)
{
    auto hiding = std::make_shared<HidingResults>();
    auto withHiding = UISearchController::create(hiding);
    hiding->search = withHiding.get();
    host->presentViewController(withHiding, false);
    withHiding->searchBar()->searchTextField()->insertText("x");
    window->layoutIfNeeded();
    const CGRect under = hiding->view()->frame();
    // A bar without scope buttons: one row high.
    ASSERT_EQ(under, CGRectMake(0, UISearchBar::barHeight, 375, 667 - UISearchBar::barHeight));
    withHiding->setActive(false);
    AnimationClock::shared().advance(UIViewController::presentationDuration / 2);
    EXPECT_TRUE(withHiding->searchBar()->isHidden());
    EXPECT_EQ(hiding->view()->frame(), under) << "the results do not jump up as they fade out";
    AnimationClock::shared().advance(UIViewController::presentationDuration);
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(SearchController, DimmedBackgroundEndsTheSearchWhenTouched)
{
    search->setDimsBackgroundDuringPresentation(true);
    host->presentViewController(search, false);
    window->layoutIfNeeded();
    tap({180, 400});
    AnimationClock::shared().advance(UIViewController::presentationDuration + 0.1);
    EXPECT_EQ(beneathTouches, 0);
    EXPECT_FALSE(search->isActive());
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(SearchController, AnimatedPresentationFadesInAndCompletes)
{
    bool completed = false;
    host->presentViewController(search, true, [&] { completed = true; });
    EXPECT_TRUE(search->isActive());
    EXPECT_FALSE(completed);
    EXPECT_FALSE(search->searchBar()->isEditing()); // the keyboard comes once the bar is on screen
    AnimationClock::shared().advance(0.05);
    const auto shown = search->view()->layer().presentationLayer();
    ASSERT_NE(shown, nullptr);
    EXPECT_LT(shown->opacity(), 0.5); // fading in, not sliding
    EXPECT_EQ(shown->position().y, search->view()->center().y);
    AnimationClock::shared().advance(UIViewController::presentationDuration);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(search->searchBar()->isEditing());
    EXPECT_DOUBLE_EQ(search->view()->alpha(), 1);
    EXPECT_EQ(search->view()->frame(), window->bounds());
    EXPECT_EQ(log.calls.back(), "didPresent");
}

TEST_F(SearchController, ControllerDefiningTheContextHoldsThePresentation)
{
    // A child screen in the lower part of the window defines the context: the search covers only its view.
    auto child = std::make_shared<UIViewController>();
    host->addChildViewController(child);
    child->view()->setFrame(CGRectMake(0, 100, 375, 567));
    host->view()->addSubview(child->view());
    child->didMoveToParentViewController(host.get());
    child->setDefinesPresentationContext(true);

    child->presentViewController(search, false);
    ASSERT_EQ(search->presentingViewController(), child.get());
    window->layoutIfNeeded();
    EXPECT_EQ(search->view()->frame(), CGRectMake(0, 100, 375, 567));
    const CGRect bar = search->searchBar()->convertRectToView(search->searchBar()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(bar.origin.y, 100);
    search->searchBar()->searchTextField()->insertText("Getz");
    EXPECT_EQ(results->view()->convertRectToView(results->view()->bounds(), nullptr), CGRectMake(0, 188, 375, 479));
}

} // namespace

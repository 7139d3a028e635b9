/*
 * Keeps the current page and up to two neighbours side by side in a paging scroll view and moves
 * the current page along when a turn ends. A finger's turn begins in scrollViewDidScroll, is held
 * in pending and ends in settle; a slide that runs by itself begins in startSlide, is held in
 * programmatic and ends in finishProgrammatic. Both ends exchange the child controllers, then call
 * reloadNeighbours, which asks the data source again and has placePages rebuild the slots around
 * the new page. While adjusting or programmatic is set, scroll callbacks begin no turn.
 */
#include "platform/ui/UIPageViewController.h"

#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIScreen.h"

#include <algorithm>
#include <cmath>

UIPageViewController::UIPageViewController(UIPageViewControllerTransitionStyle style,
                                           UIPageViewControllerNavigationOrientation orientation)
    : style(style), orientation(orientation)
{
}

UIPageViewController::~UIPageViewController()
{
    // The view may outlive the controller inside another view: its scroll view must not call back.
    if (scroller)
        scroller->setDelegate(nullptr);
}

void UIPageViewController::setDataSource(UIPageViewControllerDataSource* d)
{
    // Before the view loads nothing is asked here; loadView asks for the neighbours itself.
    source = d;
    if (scroller)
        reloadNeighbours();
}

// While a turn is running this is still the page being left, since current changes when the turn
// ends.
std::vector<std::shared_ptr<UIViewController>> UIPageViewController::viewControllers() const
{
    if (!current)
        return {};
    return {current};
}

// View -------------------------------------------------------------------------------------------------------------

void UIPageViewController::loadView()
{
    auto container = UIView::create(UIScreen::mainScreen().bounds());
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    container->setBackgroundColor(std::nullopt);
    container->setOpaque(false);
    scroller = UIScrollView::create(container->bounds());
    scroller->setBackgroundColor(std::nullopt);
    scroller->setOpaque(false);
    scroller->setPagingEnabled(true);
    scroller->setAlwaysBounceHorizontal(true);
    scroller->setShowsHorizontalScrollIndicator(false);
    scroller->setShowsVerticalScrollIndicator(false);
    scroller->setDelegate(this);
    container->addSubview(scroller);
    // Made now, so that the dots take the colours the application has set for page controls by then.
    dots = UIPageControl::create();
    // The dots only show the position; a tap on them turns no page.
    dots->setUserInteractionEnabled(false);
    container->addSubview(dots);
    // The view is set before the dots are updated, because updateDots lays it out again when the
    // dots appear or vanish.
    setView(container);
    updateDots();
    // Brings in a page that was set before the view existed: placePages did nothing then, for want
    // of a scroll view.
    reloadNeighbours();
}

double UIPageViewController::pageWidth() const
{
    return scroller ? scroller->bounds().size.width : 0;
}

void UIPageViewController::viewWillLayoutSubviews()
{
    const auto container = viewIfLoaded();
    if (!container || !scroller)
        return;
    const CGRect b = container->bounds();
    // The strip is taken from the pages' height: in a view 480 high with dots, the pages get 443
    // and the dots start at 443.
    const double dotsHeight = dotCount > 0 ? pageControlHeight : 0;
    const CGRect pagesFrame = CGRectMake(0, 0, b.size.width, std::max(0.0, b.size.height - dotsHeight));
    dots->setFrame(CGRectMake(0, pagesFrame.size.height, b.size.width, dotsHeight));
    // With an unchanged frame the pages are left alone; placing them on each layout pass would put
    // the offset back to the current page.
    if (static_cast<const UIView&>(*scroller).frame() == pagesFrame)
        return;
    scroller->setFrame(pagesFrame);
    // A page turning keeps its place; the pages are laid out again when it has settled.
    if (!pending && !programmatic && !scroller->isDragging() && !scroller->isDecelerating())
        placePages();
}

void UIPageViewController::updateDots()
{
    if (!dots)
        return;
    const bool wasShown = !dots->isHidden();
    dots->setNumberOfPages(std::max(0L, dotCount));
    dots->setCurrentPage(dotIndex);
    dots->setHidden(dotCount <= 0);
    // The layout runs at once, so that the pages have their final height before a caller goes on
    // to place them or start a slide.
    if (wasShown != !dots->isHidden() && viewIfLoaded()) {
        viewIfLoaded()->setNeedsLayout();
        viewIfLoaded()->layoutIfNeeded();
    }
}

void UIPageViewController::reloadNeighbours()
{
    before.reset();
    after.reset();
    if (current && source) {
        // Holds the page through both calls, even if the data source changes the current page
        // meanwhile.
        auto keep = current;
        before = source->viewControllerBeforeViewController(this, keep.get());
        after = source->viewControllerAfterViewController(this, keep.get());
        if (before == current)
            before.reset();
        // A view can lie in one slot only. With two pages that wrap around, the data source gives
        // B on both sides of A; B is kept before A and dropped after it.
        if (after == current || after == before)
            after.reset();
    }
    placePages();
}

// Rebuilds the slots from before, current and after, without gaps for missing neighbours, and
// scrolls to the current one. With pages 320 wide and both neighbours, the content is 960 wide and
// the offset 320; on a first page with one neighbour after it, they are 640 and 0.
void UIPageViewController::placePages()
{
    if (!scroller)
        return;
    slots.clear();
    if (before)
        slots.push_back(before);
    // Taken between the two additions, so it is 1 with a page before and 0 without.
    currentSlot = slots.size();
    if (current)
        slots.push_back(current);
    if (after)
        slots.push_back(after);
    std::vector<std::shared_ptr<UIView>> views;
    for (const auto& page : slots)
        views.push_back(page->view());
    // A view that has meanwhile moved to another parent is not touched.
    for (const auto& v : placed)
        if (std::find(views.begin(), views.end(), v) == views.end() && v->superview() == scroller.get())
            v->removeFromSuperview();
    placed = views;
    const double w = pageWidth(), h = scroller->bounds().size.height;
    for (size_t i = 0; i < views.size(); ++i) {
        views[i]->setAutoresizingMask(UIViewAutoresizingNone);
        views[i]->setFrame(CGRectMake(w * (double)i, 0, w, h));
        if (views[i]->superview() != scroller.get())
            scroller->addSubview(views[i]);
    }
    // Changing the size or offset can call scrollViewDidScroll, which would take the move for a
    // turn by the user.
    adjusting = true;
    scroller->setContentSize({w * (double)views.size(), h});
    scroller->setContentOffset({w * (double)currentSlot, 0});
    adjusting = false;
}

// Appearance -------------------------------------------------------------------------------------------------------

void UIPageViewController::viewWillAppear(bool animated)
{
    // Appearance calls are not forwarded automatically, so these four methods pass them to the
    // current page: the will's begin a transition and the did's end it.
    if (current)
        current->beginAppearanceTransition(true, animated);
}

void UIPageViewController::viewDidAppear(bool)
{
    if (current)
        current->endAppearanceTransition();
}

void UIPageViewController::viewWillDisappear(bool animated)
{
    if (current)
        current->beginAppearanceTransition(false, animated);
}

void UIPageViewController::viewDidDisappear(bool)
{
    if (current)
        current->endAppearanceTransition();
}

// Pages set by code --------------------------------------------------------------------------------------------------

void UIPageViewController::setViewControllers(const std::vector<std::shared_ptr<UIViewController>>& viewControllers,
                                              UIPageViewControllerNavigationDirection direction, bool animated,
                                              std::function<void(bool finished)> completion)
{
    if (viewControllers.empty() || !viewControllers.front())
        return;
    // The callbacks below may drop the last outside reference to this controller; this one keeps
    // it alive until the method returns.
    auto keepSelf = weak_from_this().lock();
    const auto next = viewControllers.front();
    // An earlier slide is ended first. Its page becomes the current one and its completion hears
    // false, so the comparisons below are made against that page.
    if (programmatic)
        finishProgrammatic(false);
    if (pending) {
        // A finger's turn in progress gives way: the page it was turning to goes back.
        auto target = std::move(pending);
        if (onScreen()) {
            // Both pages had begun the opposite transition, so it is reversed before it is ended:
            // the target hears that it disappears, the current page that it appears again.
            target->beginAppearanceTransition(false, false);
            current->beginAppearanceTransition(true, false);
            target->endAppearanceTransition();
            current->endAppearanceTransition();
        }
        target->willMoveToParentViewController(nullptr);
        target->removeFromParentViewController();
    }
    // The count and index are asked before the slide is set up, since showing or hiding the dots
    // changes the pages' height.
    if (source) {
        dotCount = source->presentationCountForPageViewController(this);
        dotIndex = source->presentationIndexForPageViewController(this);
    }
    updateDots();

    // A slide needs a page to leave, a view on screen and a width to travel; otherwise the change
    // is made at once and the completion hears true, also when the page is already the current
    // one.
    const bool animate = animated && next != current && current && scroller && onScreen() &&
                         UIView::areAnimationsEnabled() && pageWidth() > 0;
    if (!animate) {
        if (next != current)
            switchTo(next, false);
        else
            reloadNeighbours();
        if (completion)
            completion(true);
        return;
    }
    // Slides the new page in from the direction's side.
    const bool forward = direction == UIPageViewControllerNavigationDirectionForward;
    // For the slide the new page is the sole neighbour, whatever the data source would say. With
    // pages 320 wide, forward gives old and new and slides from 0 to 320; reverse gives new and
    // old and slides from 320 to 0. The real neighbours are asked for when the slide ends.
    before = forward ? nullptr : next;
    after = forward ? next : nullptr;
    placePages();
    startSlide(next, forward, false, std::move(completion));
}

// Needs next to be in the slots already, as its place there gives the offset to slide to. The
// slide ends through scrollViewDidEndScrollingAnimation, or right here when there is no distance
// to cover.
void UIPageViewController::startSlide(const std::shared_ptr<UIViewController>& next, bool forward, bool byUser,
                                      std::function<void(bool)> completion)
{
    const auto old = current;
    // Set before anything is called, so that scroll callbacks begin no second turn and a layout
    // pass does not move the pages back.
    programmatic = std::make_unique<Programmatic>(Programmatic{next, std::move(completion), byUser, forward});
    if (byUser && delegatePtr != nullptr)
        delegatePtr->pageViewControllerWillTransitionToViewControllers(this, {next});
    addChildViewController(next);
    if (onScreen()) {
        old->beginAppearanceTransition(false, true);
        next->beginAppearanceTransition(true, true);
    }
    // Keeps a finger from dragging the pages during the slide; finishProgrammatic allows scrolling
    // again.
    scroller->setScrollEnabled(false);
    const auto slot = std::find(slots.begin(), slots.end(), next);
    const double x = pageWidth() * (double)(slot - slots.begin());
    scroller->setContentOffset({x, 0}, true);
    // Already there: the scroll view does not animate, and the slide ends now.
    if (programmatic && scroller->contentOffset().x == x)
        finishProgrammatic(true);
}

void UIPageViewController::scrollViewDidEndScrollingAnimation(UIScrollView*)
{
    finishProgrammatic(true);
}

// Makes the slide's page the current one even when the slide was cut short; the flag goes to the
// completion alone.
void UIPageViewController::finishProgrammatic(bool finished)
{
    // Taken out first, so a second call, made from a callback or by a late end of the animation,
    // finds nothing to finish.
    auto turn = std::move(programmatic);
    if (!turn)
        return;
    auto keepSelf = weak_from_this().lock();
    const auto old = current;
    const auto next = turn->next;
    // Stops a slide cut short where it is; the pages are laid out afresh below.
    adjusting = true;
    scroller->setContentOffset(scroller->contentOffset(), false);
    adjusting = false;
    scroller->setScrollEnabled(true);
    if (old)
        old->endAppearanceTransition();
    next->endAppearanceTransition();
    current = next;
    if (old) {
        old->willMoveToParentViewController(nullptr);
        old->removeFromParentViewController();
    }
    next->didMoveToParentViewController(this);
    if (turn->byUser && dotCount > 0) {
        // Pages set by code have their index from the data source, so the dots step along only for
        // a user's turn. At the last of 3 dots, a step forward stays on index 2.
        dotIndex = std::clamp(dotIndex + (turn->forward ? 1L : -1L), 0L, dotCount - 1);
        updateDots();
    }
    reloadNeighbours();
    if (turn->byUser && delegatePtr != nullptr)
        delegatePtr->pageViewControllerDidFinishAnimating(this, true, {old}, true);
    // Called last, when the new page and its neighbours are in place, so it can set pages again.
    if (turn->completion)
        turn->completion(finished);
}

// Changes the page without a slide, matching the calls to the controller's own state. When it has
// appeared, the new page hears both will and did; when it is still appearing, the did comes later
// from viewDidAppear; when it is not showing, the new page hears nothing yet.
void UIPageViewController::switchTo(const std::shared_ptr<UIViewController>& next, bool animated)
{
    const auto old = current;
    const Appearance own = appearance();
    const bool showing = own == Appearance::Appeared || own == Appearance::Appearing;
    if (old && old->appearance() != Appearance::Disappeared)
        old->beginAppearanceTransition(false, animated);
    if (showing)
        next->beginAppearanceTransition(true, animated);
    addChildViewController(next);
    if (old)
        old->willMoveToParentViewController(nullptr);
    current = next;
    reloadNeighbours(); // the old page's view leaves unless it is a neighbour now
    if (old && old->appearance() == Appearance::Disappearing)
        old->endAppearanceTransition();
    if (own == Appearance::Appeared)
        next->endAppearanceTransition();
    // The check leaves the old page alone if a callback has already given it another parent.
    if (old && old->parentViewController() == this)
        old->removeFromParentViewController();
    next->didMoveToParentViewController(this);
}

// Turns by a finger --------------------------------------------------------------------------------------------------

void UIPageViewController::scrollViewDidScroll(UIScrollView*)
{
    // Once pending is set, further movement of the same drag begins nothing new; settle decides
    // how it ends.
    if (adjusting || programmatic || pending || !current)
        return;
    // The distance from the current page's resting place. With pages 320 wide and the page in slot
    // 1, an offset of 330 gives 10 and points to the page after; up to half a point either way
    // counts as resting.
    const double dx = scroller->contentOffset().x - pageWidth() * (double)currentSlot;
    const auto target = dx < -0.5 ? before : dx > 0.5 ? after : nullptr;
    auto keepSelf = weak_from_this().lock();
    if (!scroller->isDragging() && !scroller->isDecelerating()) {
        // A wheel or touchpad: the turn it points to runs to its end; with no page that way the page stays.
        if (target)
            startSlide(target, dx > 0, true, {});
        else if (std::fabs(dx) > 0.5)
            placePages();
        return;
    }
    if (!target)
        return;
    const auto old = current;
    // Set before the delegate and the pages are called, so that a scroll callback during those
    // calls does not begin the turn twice.
    pending = target;
    if (delegatePtr != nullptr)
        delegatePtr->pageViewControllerWillTransitionToViewControllers(this, {target});
    addChildViewController(target);
    if (onScreen()) {
        old->beginAppearanceTransition(false, true);
        target->beginAppearanceTransition(true, true);
    }
}

void UIPageViewController::scrollViewDidEndDragging(UIScrollView*, bool decelerate)
{
    // With deceleration to follow, the pages are still moving, and scrollViewDidEndDecelerating
    // settles them.
    if (!decelerate)
        settle();
}

void UIPageViewController::scrollViewDidEndDecelerating(UIScrollView*)
{
    settle();
}

// Ends a finger's turn by where the pages came to rest: on the pending page it completes,
// elsewhere it is taken back, and a page reached without a turn gets a whole one here.
void UIPageViewController::settle()
{
    if (programmatic || !current || slots.empty())
        return;
    auto keepSelf = weak_from_this().lock();
    const double w = pageWidth();
    const long last = (long)slots.size() - 1;
    // The nearest slot, kept within those in use: with pages 320 wide, an offset of 500 is 1.56
    // pages and gives slot 2, and a bounce to -40 gives slot 0.
    const size_t landedSlot =
        w > 0 ? (size_t)std::clamp((long)std::lround(scroller->contentOffset().x / w), 0L, last) : currentSlot;
    const auto landed = slots[landedSlot];
    const auto old = current;
    // Read once, so that the will and did calls below stay paired even if a callback changes the
    // state.
    const bool appeared = onScreen();

    if (pending && pending != landed) {
        // The finger brought the page back (or past it to the other side): the turn did not complete.
        const auto target = std::move(pending);
        if (appeared) {
            target->beginAppearanceTransition(false, true);
            old->beginAppearanceTransition(true, true);
            target->endAppearanceTransition();
            old->endAppearanceTransition();
        }
        target->willMoveToParentViewController(nullptr);
        target->removeFromParentViewController();
        if (delegatePtr != nullptr)
            delegatePtr->pageViewControllerDidFinishAnimating(this, true, {old}, false);
    }
    if (landed == old) {
        placePages(); // exactly on the page again
        return;
    }
    // This happens when a drag starts towards one neighbour and ends on the other: the first turn
    // was reported as not completed above, and the second follows.
    if (!pending) {
        // Landed on a page that no turn was begun for: it begins and ends now.
        pending = landed;
        if (delegatePtr != nullptr)
            delegatePtr->pageViewControllerWillTransitionToViewControllers(this, {landed});
        addChildViewController(landed);
        if (appeared) {
            old->beginAppearanceTransition(false, true);
            landed->beginAppearanceTransition(true, true);
        }
    }
    pending.reset();
    if (appeared) {
        old->endAppearanceTransition();
        landed->endAppearanceTransition();
    }
    current = landed;
    old->willMoveToParentViewController(nullptr);
    old->removeFromParentViewController();
    landed->didMoveToParentViewController(this);
    if (dotCount > 0) {
        // Both slots still belong to the layout the finger moved in, so comparing them gives the
        // direction; reloadNeighbours renumbers them and has to come after.
        dotIndex = std::clamp(dotIndex + (landedSlot > currentSlot ? 1L : -1L), 0L, dotCount - 1);
        updateDots();
    }
    reloadNeighbours();
    // Told after the page, dots and neighbours have changed, so the delegate finds the new state
    // when it asks.
    if (delegatePtr != nullptr)
        delegatePtr->pageViewControllerDidFinishAnimating(this, true, {old}, true);
}

#pragma once
// The search controller: presented by a screen, it shows its search bar at the top of the presentation (when the
// bar is not already placed in a view of its own), the Cancel button and the scope bar (when the bar has scope
// titles), makes the bar take the keyboard once the presentation and its results have appeared (with what was
// typed since the presentation began), and shows its results controller's view under the bar as a child controller
// while the bar holds text. It tells its results updater when it becomes active, at every change of the text or
// the scope, and when it ends; its delegate hears will/did present and will/did dismiss. The results lie under the bar
// while the bar shows, and take the whole presentation while it is hidden (a screen pushed over the results hides the
// bar and then fills the presentation). Where nothing of its own is shown the presentation lets touches through to the
// screen beneath (unless it dims the background, when a touch on the dimmed area ends the search). Cancel clears the
// text and ends the search.
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UIViewController.h"

#include <memory>

class UISearchController;

class UISearchControllerDelegate
{
public:
    virtual ~UISearchControllerDelegate() = default;
    virtual void willPresentSearchController(UISearchController*) {}
    virtual void didPresentSearchController(UISearchController*) {}
    virtual void willDismissSearchController(UISearchController*) {}
    virtual void didDismissSearchController(UISearchController*) {}
};

class UISearchResultsUpdating
{
public:
    virtual ~UISearchResultsUpdating() = default;
    virtual void updateSearchResultsForSearchController(UISearchController* searchController) = 0;
};

class UISearchController : public UIViewController
{
public:
    /// Dims the background with black at this alpha when asked to.
    static constexpr double dimmingAlpha = 0.4;

    /// A controller showing its results in `searchResultsController` (null: results shown elsewhere).
    explicit UISearchController(std::shared_ptr<UIViewController> searchResultsController);
    ~UISearchController() override;
    static std::shared_ptr<UISearchController> create(std::shared_ptr<UIViewController> searchResultsController)
    {
        return std::make_shared<UISearchController>(std::move(searchResultsController));
    }

    UISearchBar* searchBar() const { return bar.get(); }
    UIViewController* searchResultsController() const { return results.get(); }
    UISearchResultsUpdating* searchResultsUpdater() const { return updater; }
    void setSearchResultsUpdater(UISearchResultsUpdating* u) { updater = u; }
    UISearchControllerDelegate* delegate() const { return delegatePtr; }
    void setDelegate(UISearchControllerDelegate* d) { delegatePtr = d; }

    bool dimsBackgroundDuringPresentation() const { return dims; }
    void setDimsBackgroundDuringPresentation(bool value) { dims = value; }
    /// Kept for the screens that set it; the navigation bar stays where it is in either case.
    bool hidesNavigationBarDuringPresentation() const { return hidesNavigationBar; }
    void setHidesNavigationBarDuringPresentation(bool value) { hidesNavigationBar = value; }

    /// True from the start of the presentation to the end of the dismissal.
    bool isActive() const { return active; }
    /// False ends an active search (dismisses the controller). True only reports: the screen that shows the
    /// search presents the controller.
    void setActive(bool value);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    class PresentationView;
    class BarWatcher;

    void layoutPresentation();
    void textChanged();
    void updateResultsVisibility();
    void tellUpdater();
    void cancelled();

    std::shared_ptr<UISearchBar> bar;
    std::shared_ptr<UIViewController> results;
    std::shared_ptr<UIView> dimming;
    std::unique_ptr<BarWatcher> barWatcher;
    UISearchResultsUpdating* updater = nullptr;
    UISearchControllerDelegate* delegatePtr = nullptr;
    bool dims = true;
    bool hidesNavigationBar = true;
    bool active = false;
    bool dismissing = false;
    bool barInstalled = false; // the bar was placed in this controller's view by the presentation
};

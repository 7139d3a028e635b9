#pragma once
// The More page both browsers end their tabs with: a fixed list of further lists, one row each with its text,
// icon and usage event; a tap pushes the row's list on the page's navigation controller. The page returns to
// itself when its library changes, and a swipe on it switches between the libraries. What the two pages differ
// in (the rows, the cells' reuse identifier, the swipe's direction, whether a tap waits for the screen the last
// tap pushed to be gone) is given when they are made.
#include "app/browser/VRLLibraryListViewController.h"

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VRLLibraryMoreViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate
{
public:
    static constexpr double kRowHeight = 64.0;

    struct Row {
        /// The localized-string key of the row's text.
        std::string titleKey;
        /// The icon's image name.
        std::string iconName;
        /// Reported when the row opens its list.
        std::string usageEvent;
        /// Makes the row's list screen.
        std::function<std::shared_ptr<UIViewController>()> makeScreen;
    };

    struct Options {
        std::string reuseIdentifier;
        VRLLibraryListViewController::ModeSwipe modeSwipe = VRLLibraryListViewController::ModeSwipe::Right;
        /// A tap does nothing while the screen the last tap pushed still exists.
        bool singlePush = true;
    };

    ~VRLLibraryMoreViewController() override;

    UITableView* tableView() const { return table.get(); }
    /// The screen the last tap pushed, while it exists.
    std::shared_ptr<UIViewController> childVc() const { return child.lock(); }
    const std::vector<Row>& rows() const { return rowList; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setupOutlets();
    /// Posts "VRLBrowserModeWillSwitch" (no object, no user information).
    void handleSwipeFrom();
    /// Takes the page's navigation stack back to the page, without animation.
    void popToSelf();

    /// The row's localized text; "" for any other index path.
    std::string retrieveTitle(const NSIndexPath& indexPath) const;
    /// The row's icon; null for any other index path.
    std::shared_ptr<UIImage> retrieveIcon(const NSIndexPath& indexPath) const;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) const;
    /// Opens the row's list: made, titled with the row's text, pushed with animation, its event reported.
    void selectTableByIndex(const NSIndexPath& indexPath);

    NSInteger numberOfSectionsInTableView(UITableView*) override { return 1; }
    NSInteger numberOfRowsInSection(UITableView*, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;

protected:
    VRLLibraryMoreViewController(std::vector<Row> rows, Options options);

private:
    const Row* rowAt(const NSIndexPath& indexPath) const;

    std::vector<Row> rowList;
    Options opts;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<UISwipeGestureRecognizer> swipe;
    std::weak_ptr<UIViewController> child;
};

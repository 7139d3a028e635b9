/*
 * Builds ready-made view trees for still pictures: a tab bar screen, two alerts laid over that
 * same screen, and a page view stopped between two pages. Each maker returns a single root view,
 * and that root has to carry whatever must outlive the call, either in a ControllerHolder or
 * through a window's root view controller. Selection, presentation and scrolling are set directly
 * without animation, so the tree is already in its final state when it is returned. The page view
 * maker also changes process-wide page control colours for a while and puts them back before it
 * returns.
 */
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIPageViewController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "tools/virelo-shots/ShotRegistry.h"

#include <cmath>

namespace virelo::shots
{

namespace
{
// Keeps the controllers of a shot alive as long as its view (the view holds no owner of its controller).
class ControllerHolder : public UIView
{
public:
    explicit ControllerHolder(const CGRect& frame) : UIView(frame) {}
    std::vector<std::shared_ptr<UIViewController>> controllers;
    // Objects that a controller knows only by raw pointer, such as a data source. A
    // shared_ptr<void> holds a pointer of whatever type and still runs the right destructor.
    std::vector<std::shared_ptr<void>> helpers;
};

std::shared_ptr<UIViewController> pageWithLabel(const std::string& text, const UIColor& background)
{
    auto page = std::make_shared<UIViewController>();
    page->view()->setBackgroundColor(background);
    auto label = UILabel::create(CGRectMake(0, 60, page->view()->bounds().size.width, 30));
    // The label takes its width from the page's bounds at this moment, before a container gives
    // the page its real frame. The flexible width makes it follow that later resize, so the text
    // stays centred.
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::fontWithName("HelveticaNeue-Light", 20));
    label->setText(text);
    page->view()->addSubview(label);
    return page;
}

// Five pages of one colour each, numbered.
class ColourPages : public UIPageViewControllerDataSource
{
public:
    // Makes a new controller on each call, so pages are recognised by their tag and not by
    // pointer. The index goes unchecked into the colour table and must be 0 to 4; the two data
    // source methods keep to that range.
    std::shared_ptr<UIViewController> page(long index)
    {
        static const UIColor colours[] = {
            UIColor::colorWithRed(0.16, 0.30, 0.45, 1), UIColor::colorWithRed(0.20, 0.38, 0.30, 1),
            UIColor::colorWithRed(0.42, 0.30, 0.18, 1), UIColor::colorWithRed(0.35, 0.20, 0.40, 1),
            UIColor::colorWithRed(0.25, 0.25, 0.28, 1)};
        auto made = pageWithLabel("Page " + std::to_string(index + 1), colours[index]);
        // The tag is the index plus one, so a view left with tag 0 comes out of indexOf as -1, the
        // same as no page at all. Page index 1 has tag 2 and reads "Page 2".
        made->view()->setTag((int)index + 1);
        return made;
    }
    static long indexOf(UIViewController* page) { return page ? page->view()->tag() - 1 : -1; }
    std::shared_ptr<UIViewController> viewControllerBeforeViewController(UIPageViewController*,
                                                                         UIViewController* p) override
    {
        const long i = indexOf(p);
        // Covers both the first page (0) and an unknown page (-1); neither has a page before it.
        return i <= 0 ? nullptr : page(i - 1);
    }
    std::shared_ptr<UIViewController> viewControllerAfterViewController(UIPageViewController*,
                                                                        UIViewController* p) override
    {
        const long i = indexOf(p);
        // Index 4 is the last page, so its successor is null. This limit and the count of 5 below
        // must change together with the colour table.
        return i < 0 || i >= 4 ? nullptr : page(i + 1);
    }
    long presentationCountForPageViewController(UIPageViewController*) override { return 5; }
    // Must agree with the page that makePageView shows first, page(1), or the highlighted dot
    // would not match the visible page.
    long presentationIndexForPageViewController(UIPageViewController*) override { return 1; }
};

} // namespace

std::shared_ptr<UIView> makeTabBarView(CGSize size)
{
    auto root = std::make_shared<ControllerHolder>(CGRectMake(0, 0, size.width, size.height));
    const UIColor background = UIColor::colorWithRed(32.0 / 255, 34.0 / 255, 37.0 / 255, 1);
    const char* titles[] = {"Playlists", "Artists", "Songs", "Albums", "More"};
    const char* stems[] = {"TabButtonPlaylists", "TabButtonArtists", "TabButtonSongs", "TabButtonAlbums",
                           "TabButtonMore"};
    const auto font = UIFont::fontWithName("HelveticaNeue-Light", 12);
    std::vector<std::shared_ptr<UIViewController>> pages;
    for (int i = 0; i < 5; ++i) {
        auto page = pageWithLabel(titles[i], background);
        // Original rendering keeps the picture's own colours; otherwise the bar's tint would
        // recolour it. A picture that is not found gives null, and the tab is then made without
        // one.
        auto original = [](const std::string& name) {
            auto image = UIImage::imageNamed(name);
            return image ? image->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal) : nullptr;
        };
        auto item = std::make_shared<UITabBarItem>(titles[i], original(std::string(stems[i]) + "Off"),
                                                   original(std::string(stems[i]) + "On"));
        item->setTitleTextAttributes({font, UIColor::colorWithWhite(1, 0.5)}, UIBarItemStateNormal);
        item->setTitleTextAttributes({font, UIColor::whiteColor()}, UIBarItemStateSelected);
        item->setTag(i);
        item->setEnabled(i != 0); // a disabled tab, as the hi-res library shows its playlists
        page->setTabBarItem(item);
        pages.push_back(page);
    }
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers(pages);
    tabs->tabBar()->setBarTintColor(UIColor::colorWithRed(22.0 / 255, 23.0 / 255, 25.0 / 255, 1));
    tabs->tabBar()->setTintColor(UIColor::colorWithRed(114.0 / 255, 209.0 / 255, 253.0 / 255, 1));
    tabs->tabBar()->setTranslucent(false);
    // The Songs tab. Index 0 would select the tab that was disabled above.
    tabs->setSelectedIndex(2);
    tabs->view()->setFrame(root->bounds());
    root->addSubview(tabs->view());
    // Without this the tab bar controller would be destroyed on return, while its view stayed on
    // in the tree.
    root->controllers.push_back(tabs);
    return root;
}

// The alerts over the tab bar screen, in a window of their own so that they are presented as on screen.
namespace
{
std::shared_ptr<UIView> alertOverTabs(CGSize size, const std::shared_ptr<UIAlertController>& alert)
{
    auto window = UIWindow::create(CGRectMake(0, 0, size.width, size.height));
    auto screen = std::make_shared<UIViewController>();
    screen->view()->addSubview(makeTabBarView(size));
    window->setRootViewController(screen);
    // Lays out the presenting screen first, so the alert is presented over a screen that already
    // has its size. The second pass below then places the alert itself.
    window->layoutIfNeeded();
    screen->presentViewController(alert, false);
    window->layoutIfNeeded();
    return window;
}
} // namespace

std::shared_ptr<UIView> makeAlertView(CGSize size)
{
    auto alert = UIAlertController::alertControllerWithTitle(
        "Unsupported format", "notes.txt \nThis file cannot be played.", UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel));
    alert->addAction(UIAlertAction::actionWithTitle("Delete", UIAlertActionStyleDestructive));
    return alertOverTabs(size, alert);
}

std::shared_ptr<UIView> makeTextFieldAlertView(CGSize size)
{
    auto alert = UIAlertController::alertControllerWithTitle("Create User Preset", "", UIAlertControllerStyleAlert);
    alert->addTextFieldWithConfigurationHandler([](UITextField& field) {
        field.setText("My Preset");
        field.setClearButtonMode(UITextFieldViewModeWhileEditing);
    });
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel));
    alert->addAction(UIAlertAction::actionWithTitle("Ok", UIAlertActionStyleDefault));
    alert->addAction(UIAlertAction::actionWithTitle("Ok, and another", UIAlertActionStyleDefault));
    return alertOverTabs(size, alert);
}

std::shared_ptr<UIView> makePageView(CGSize size)
{
    auto root = std::make_shared<ControllerHolder>(CGRectMake(0, 0, size.width, size.height));
    root->setBackgroundColor(UIColor::colorWithRed(32.0 / 255, 34.0 / 255, 37.0 / 255, 1));
    // The dots in application-wide colours, as the tutorial sets them; the defaults come back afterwards.
    auto& appearance = UIPageControl::appearance();
    // Plain auto drops the reference, so this is a real copy. With auto& the restore further down
    // would assign the object to itself and the changed colours would stay.
    const auto saved = appearance;
    appearance.pageIndicatorTintColor = UIColor::blackColor();
    appearance.currentPageIndicatorTintColor = UIColor::colorWithRed(120.0 / 255, 207.0 / 255, 247.0 / 255, 1);
    auto source = std::make_shared<ColourPages>();
    auto pages = std::make_shared<UIPageViewController>(UIPageViewControllerTransitionStyleScroll,
                                                        UIPageViewControllerNavigationOrientationHorizontal);
    pages->setDataSource(source.get());
    // Starting on index 1 leaves a neighbour on either side, so there is a third page to turn to.
    pages->setViewControllers({source->page(1)}, UIPageViewControllerNavigationDirectionForward, false);
    // Leaves the top 88 points to the root's background and takes them off the height, so the
    // bottom edges still meet: a height of 568 gives a page view of 480.
    pages->view()->setFrame(CGRectMake(0, 88, size.width, size.height - 88));
    root->addSubview(pages->view());
    // Restored only once the page view has its pages and its place in the tree, so it is set up
    // under the changed colours. Pictures made later in the same run get the defaults.
    appearance = saved;
    // Half way through a turn to the third page, as a finger would leave it.
    pages->view()->layoutIfNeeded();
    auto* scroll = pages->scrollView();
    // The offset is read after the layout pass, as the resting position depends on the page width.
    // Half the width is rounded to whole points: 375 / 2 = 187.5 becomes 188.
    scroll->setContentOffset({scroll->contentOffset().x + std::round(size.width / 2), 0});
    root->controllers.push_back(pages);
    root->helpers.push_back(source);
    return root;
}

} // namespace virelo::shots

#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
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
};

std::shared_ptr<UIViewController> pageWithLabel(const std::string& text, const UIColor& background)
{
    auto page = std::make_shared<UIViewController>();
    page->view()->setBackgroundColor(background);
    auto label = UILabel::create(CGRectMake(0, 60, page->view()->bounds().size.width, 30));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::fontWithName("HelveticaNeue-Light", 20));
    label->setText(text);
    page->view()->addSubview(label);
    return page;
}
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
    tabs->setSelectedIndex(2);
    tabs->view()->setFrame(root->bounds());
    root->addSubview(tabs->view());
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

} // namespace virelo::shots

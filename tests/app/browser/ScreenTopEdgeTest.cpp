// Every full screen starts its title row at the window's top edge, as the root screen's navigation bar does (the
// window has no status bar to leave room for): the root screen, the tutorial and the audio settings it presents,
// the player pushed over it, and the equaliser the player presents, opened as the application opens them. Each is
// rendered at scale 2 and its title row's drawing probed at the rows the layout gives from that edge.
#include "app/browser/VRLSongListViewController.h"
#include "app/settings/VRLAudioSettingsViewController.h"
#include "app/settings/VRLEQSettingsViewController.h"
#include "app/settings/VRLTutorialContentViewController.h"
#include "app/settings/VRLTutorialViewController.h"
#include "app/shell/VRLBrowserTheme.h"
#include "app/shell/VRLSongPlayerViewController.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include "tests/app/host/HostTestSupport.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using namespace hosttest;
using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

constexpr double kScale = 2;

class ScreenTopEdges : public HostSuite<ScreenTopEdges>, public ::testing::WithParamInterface<CGSize>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / "Top/a.wav", 16, 44100.0, 5.0, 440.0);
    }

protected:
    void SetUp() override
    {
        HostSuite::SetUp();
        AnimationClock::shared().setManual(true, 100.0);
        host = &rig.up();
        platform::UserDefaults::standard().setBool(true, VRLSongListViewController::tutorialDisplayedKey);
        playerScreens.eq = [](std::function<void()>) {
            return std::static_pointer_cast<UIViewController>(std::make_shared<VRLEQSettingsViewController>());
        };
        const CGSize size = GetParam();
        window = UIWindow::create(CGRectMake(0, 0, size.width, size.height));
    }
    void TearDown() override
    {
        if (window != nullptr)
            window->setRootViewController(nullptr);
        nav.reset();
        window.reset();
        settle();
        if (host != nullptr)
            host->setPlayerStatus(VRLPlayerStatus::Stop);
        rig.down();
        AnimationClock::shared().setManual(false);
        pump(0.02);
    }
    static void settle()
    {
        AnimationClock::shared().advance(2.0);
        pump(0.02);
        AnimationClock::shared().advance(2.0);
    }
    static CGRect inWindow(const UIView& view) { return view.convertRectToView(view.bounds(), nullptr); }

    /// The rows (in points, top and bottom) where the column's pixels are bright (drawn text or glyph), scanning
    /// from the window's top edge to `bottom`.
    static std::optional<std::pair<double, double>> inkRows(const juce::Image& image, double left, double right,
                                                            double bottom)
    {
        std::optional<std::pair<double, double>> rows;
        for (double y = 0.25; y < bottom; y += 0.5)
            for (double x = left; x < right; x += 0.5)
                if (ViewSnapshot::pixelAt(image, kScale, {x, y}).getBrightness() > 0.45f) {
                    if (!rows)
                        rows = std::make_pair(y, y);
                    rows->second = y;
                    break;
                }
        return rows;
    }
    /// The drawing of a title row element (a title, a Done button, the back chevron): it begins no higher than
    /// the element's frame and is centred in it; nothing is drawn in its column above it.
    static void expectDrawnIn(const juce::Image& image, const CGRect& frame, const char* what)
    {
        SCOPED_TRACE(what);
        // The rows just below the frame belong to the screen's content (a section header's text).
        const auto rows = inkRows(image, frame.origin.x, CGRectGetMaxX(frame), CGRectGetMaxY(frame));
        ASSERT_TRUE(rows.has_value()) << "nothing drawn";
        EXPECT_GE(rows->first, frame.origin.y - 0.5);
        EXPECT_NEAR((rows->first + rows->second) / 2, CGRectGetMidY(frame), 4);
    }

    VRLHost* host = nullptr;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> nav;
    VRLSongPlayerViewController::PresentedScreens playerScreens;
};

TEST_P(ScreenTopEdges, TitleRowsStartAtTheWindowsTopEdge)
{
    const double width = GetParam().width;
    // The root screen: its navigation bar, in the bar colour from the top edge down.
    nav = VRLSongListViewController::makeRootNavigationController(playerScreens);
    auto root = std::dynamic_pointer_cast<VRLSongListViewController>(nav->viewControllers().front());
    ASSERT_NE(root, nullptr);
    window->setRootViewController(nav);
    window->layoutIfNeeded();
    settle();
    const CGRect bar = inWindow(*nav->navigationBar());
    const double top = bar.origin.y;
    EXPECT_EQ(top, 0);
    {
        const auto image = ViewSnapshot::render(*window, kScale);
        const juce::Colour barColour = VRLBrowserTheme::navigationBarColor().toJuce();
        const juce::Colour edge = ViewSnapshot::pixelAt(image, kScale, {width / 2, top + 0.25});
        EXPECT_NEAR(edge.getRed(), barColour.getRed(), 8);
        EXPECT_NEAR(edge.getGreen(), barColour.getGreen(), 8);
        EXPECT_NEAR(edge.getBlue(), barColour.getBlue(), 8);
        // The title "Songs" or "Playlists", centred in the bar's 44 points.
        expectDrawnIn(image, CGRectMake(width / 2 - 30, top, 60, UINavigationBar::height), "root title");
    }

    // The tutorial the root screen presents: Done 24 points below the same edge, the pages 68 below it, the first
    // page's text 22 points below the pages' top.
    root->showTutorial();
    settle();
    auto* tutorial = dynamic_cast<VRLTutorialViewController*>(nav->presentedViewController());
    ASSERT_NE(tutorial, nullptr);
    window->layoutIfNeeded();
    EXPECT_EQ(inWindow(*tutorial->view()).origin.y, top);
    EXPECT_EQ(inWindow(*tutorial->closeButton()), CGRectMake(width - 86, top + 24, 72, 28));
    EXPECT_EQ(inWindow(*tutorial->pageViewController()->view()).origin.y, top + 68);
    auto* page = dynamic_cast<VRLTutorialContentViewController*>(
        tutorial->pageViewController()->viewControllers().front().get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(inWindow(*page->textView()).origin.y, top + 90);
    {
        const auto image = ViewSnapshot::render(*window, kScale);
        expectDrawnIn(image, CGRectMake(width - 86, top + 24, 72, 28), "tutorial Done");
        // The text's first line, in the left half (clear of Done): nothing drawn above the text view.
        const auto text = inkRows(image, 8, width / 2, top + 90 + 30);
        ASSERT_TRUE(text.has_value()) << "no page text drawn";
        EXPECT_GE(text->first, top + 90);
        EXPECT_LT(text->first, top + 90 + 16) << "the first line starts within the text view's top inset";
    }
    tutorial->closeButtonPushed();
    settle();
    ASSERT_EQ(nav->presentedViewController(), nullptr);

    // The audio settings, presented from the root screen: the title and Done 18 points below the same edge, the
    // table 46 points below it.
    root->settingsButtonPushed();
    settle();
    auto* settingsNav = dynamic_cast<UINavigationController*>(nav->presentedViewController());
    ASSERT_NE(settingsNav, nullptr);
    auto settings = std::dynamic_pointer_cast<VRLAudioSettingsViewController>(settingsNav->viewControllers().front());
    ASSERT_NE(settings, nullptr);
    window->layoutIfNeeded();
    EXPECT_EQ(inWindow(*settings->titleLabel()), CGRectMake(0, top + 18, width, 28));
    EXPECT_EQ(inWindow(*settings->closeButton()), CGRectMake(width - 72, top + 18, 72, 28));
    EXPECT_EQ(inWindow(*settings->tableView()).origin.y, top + 46);
    {
        const auto image = ViewSnapshot::render(*window, kScale);
        expectDrawnIn(image, CGRectMake(width / 2 - 40, top + 18, 80, 28), "settings title");
        expectDrawnIn(image, CGRectMake(width - 72, top + 18, 72, 28), "settings Done");
    }
    settingsNav->dismissViewControllerAnimated(false);
    settle();
    ASSERT_EQ(nav->presentedViewController(), nullptr);

    // The player pushed over the root screen: back and share buttons 20 points below the edge.
    auto player = VRLSongPlayerViewController::initWithSongListInfo(songEntries({"Top/a.wav"}).front());
    player->setAutoStartPlaying(false);
    player->setPresentedScreens(playerScreens);
    nav->pushViewController(player, false);
    settle();
    window->layoutIfNeeded();
    ASSERT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(inWindow(*player->backButton()), CGRectMake(12, top + 20, 28, 28));
    {
        const auto image = ViewSnapshot::render(*window, kScale);
        expectDrawnIn(image, CGRectMake(12, top + 20, 28, 28), "player back chevron");
    }

    // The equaliser presented by the player (through the navigation controller): its title row as the settings',
    // its content 46 points below the edge.
    player->eqButtonPushed();
    settle();
    auto* eqNav = dynamic_cast<UINavigationController*>(nav->presentedViewController());
    ASSERT_NE(eqNav, nullptr);
    auto eq = std::dynamic_pointer_cast<VRLEQSettingsViewController>(eqNav->viewControllers().front());
    ASSERT_NE(eq, nullptr);
    window->layoutIfNeeded();
    EXPECT_EQ(inWindow(eq->titleLabel()), CGRectMake(0, top + 18, width, 28));
    EXPECT_EQ(inWindow(eq->closeButton()), CGRectMake(width - 72, top + 18, 72, 28));
    EXPECT_EQ(inWindow(eq->headerView()).origin.y, top + 46);
    {
        const auto image = ViewSnapshot::render(*window, kScale);
        expectDrawnIn(image, CGRectMake(width / 2 - 40, top + 18, 80, 28), "equaliser title");
        expectDrawnIn(image, CGRectMake(width - 72, top + 18, 72, 28), "equaliser Done");
    }
    eqNav->dismissViewControllerAnimated(false);
    settle();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ScreenTopEdges, ::testing::Values(CGSize{375, 667}, CGSize{320, 480}),
                         [](const ::testing::TestParamInfo<CGSize>& info) {
                             return testsupport::paramName(info.index, {std::to_string((int)info.param.width) + "x" +
                                                                        std::to_string((int)info.param.height)});
                         });

} // namespace

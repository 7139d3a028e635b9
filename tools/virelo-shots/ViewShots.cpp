#include "app/settings/VRLEQBackgroundView.h"
#include "app/settings/VRLEQCurveView.h"
#include "app/shell/VRLAutoScrollLabel.h"
#include "app/shell/VRLFullscreenArtworkViewController.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UIWindow.h"
#include "tools/virelo-shots/ShotRegistry.h"

#include <cmath>
#include <vector>

namespace virelo::shots
{

std::shared_ptr<UIView> makeNavigationView(CGSize size)
{
    const double W = size.width, H = size.height;
    auto root = UIView::create(CGRectMake(0, 0, W, H));
    root->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
    // The controllers live as long as the program: their views are rendered after this returns.
    static std::vector<std::shared_ptr<UIViewController>> keep;
    const UIColor barColour = UIColor::colorWithRed(32.0 / 255, 34.0 / 255, 37.0 / 255, 1);
    const UIColor titleColour = UIColor::colorWithWhite(234.0 / 255, 1);
    auto screen = [&](const std::string& title, UIColor background) {
        auto c = std::make_shared<UIViewController>();
        c->setTitle(title);
        c->setEdgesForExtendedLayout(UIRectEdgeNone);
        c->view()->setBackgroundColor(background);
        keep.push_back(c);
        return c;
    };
    auto stack = [&](std::shared_ptr<UIViewController> first, double y, double h, bool styled) {
        auto nav = UINavigationController::initWithRootViewController(std::move(first));
        keep.push_back(nav);
        if (styled) {
            nav->navigationBar()->setBarTintColor(barColour);
            nav->navigationBar()->setTintColor(titleColour);
            nav->navigationBar()->setTitleTextAttributes(TextAttributes{nullptr, titleColour});
            nav->navigationBar()->setTranslucent(false);
        }
        nav->view()->setFrame(CGRectMake(0, y, W, h));
        root->addSubview(nav->view());
        return nav;
    };
    const double third = std::floor(H / 3);

    // The first screen's bar: settings and import on the left, now playing and search on the right.
    auto first = screen("Virelo", UIColor::colorWithWhite(0.15, 1));
    first->navigationItem().setLeftBarButtonItems(
        {UIBarButtonItem::withSystemItem(UIBarButtonSystemItemAdd, {}),
         UIBarButtonItem::withImage(UIImage::imageNamed("NavSettings"), UIBarButtonItemStylePlain, {})});
    first->navigationItem().setRightBarButtonItems({UIBarButtonItem::withSystemItem(UIBarButtonSystemItemPlay, {}),
                                                    UIBarButtonItem::withSystemItem(UIBarButtonSystemItemSearch, {})});
    stack(first, 0, third, true);

    // A pushed screen: the back button names the screen beneath; a disabled item is greyed.
    auto library = screen("Library", UIColor::colorWithWhite(0.15, 1));
    auto albums = screen("Albums of a Very Long Name", UIColor::colorWithWhite(0.2, 1));
    auto edit = UIBarButtonItem::withTitle("Edit", UIBarButtonItemStylePlain, {});
    edit->setEnabled(false);
    albums->navigationItem().setRightBarButtonItems(
        {UIBarButtonItem::withSystemItem(UIBarButtonSystemItemDone, {}), edit});
    stack(library, third, third, true)->pushViewController(albums, false);

    // The default bar with an empty back title (the chevron only) and a cancel item.
    auto list = screen("List", UIColor::whiteColor());
    list->navigationItem().setBackBarButtonItem(UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, {}));
    auto detail = screen("Detail", UIColor::whiteColor());
    detail->navigationItem().setRightBarButtonItem(UIBarButtonItem::withSystemItem(UIBarButtonSystemItemCancel, {}));
    stack(list, 2 * third, H - 2 * third, false)->pushViewController(detail, false);
    return root;
}

std::shared_ptr<UIView> makePopoverView(CGSize size)
{
    const double W = size.width, H = size.height;
    // A window of its own: popovers are presented over one.
    auto window = UIWindow::create(CGRectMake(0, 0, W, H));
    auto screen = std::make_shared<UIViewController>();
    window->setRootViewController(screen);
    screen->view()->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
    auto source = UIView::create(CGRectMake(W - 60, H - 60, 44, 44));
    source->setBackgroundColor(UIColor::colorWithRed(78.0 / 255, 184.0 / 255, 236.0 / 255, 1));
    screen->view()->addSubview(source);
    auto side = UIView::create(CGRectMake(W - 60, std::floor(H * 0.3), 44, 44));
    side->setBackgroundColor(UIColor::colorWithRed(78.0 / 255, 184.0 / 255, 236.0 / 255, 1));
    screen->view()->addSubview(side);

    // A list in a navigation controller, above the button, arrow down.
    struct KeepAll : UIPopoverPresentationControllerDelegate {
        UIModalPresentationStyle
        adaptivePresentationStyleForPresentationController(UIPopoverPresentationController&) override
        {
            return UIModalPresentationNone;
        }
    };
    static KeepAll keepAll;
    auto list = std::make_shared<UIViewController>();
    list->setEdgesForExtendedLayout(UIRectEdgeNone);
    list->view()->setBackgroundColor(UIColor::colorWithWhite(0.95, 1));
    auto nav = UINavigationController::initWithRootViewController(list);
    nav->setModalPresentationStyle(UIModalPresentationPopover);
    nav->setPreferredContentSize({W, std::floor(H * 0.3)});
    auto* popover = nav->popoverPresentationController();
    popover->setPermittedArrowDirections(UIPopoverArrowDirectionDown);
    popover->setSourceView(source.get());
    popover->setSourceRect(source->bounds());
    popover->setDelegate(&keepAll);
    list->setTitle("Presets");
    screen->presentViewController(nav, false);

    // A white popover to the left of a button (arrow right), drawn on top.
    auto share = std::make_shared<UIViewController>();
    share->view()->setBackgroundColor(UIColor::whiteColor());
    share->setModalPresentationStyle(UIModalPresentationPopover);
    share->setPreferredContentSize({std::floor(W * 0.5), 120});
    share->popoverPresentationController()->setPermittedArrowDirections(UIPopoverArrowDirectionRight);
    share->popoverPresentationController()->setSourceView(side.get());
    share->popoverPresentationController()->setSourceRect(side->bounds());
    share->popoverPresentationController()->setDelegate(&keepAll);
    share->popoverPresentationController()->setBackgroundColor(UIColor::whiteColor());
    nav->presentViewController(share, false);

    static std::vector<std::shared_ptr<UIViewController>> keep;
    keep.insert(keep.end(), {screen, nav, share});
    static std::vector<std::shared_ptr<UIWindow>> windows;
    windows.push_back(window);
    return window;
}

std::shared_ptr<UIView> makeEQCurveView(CGSize size)
{
    const double W = size.width, H = size.height;
    auto root = UIView::create(CGRectMake(0, 0, W, H));
    root->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
    const double bandHeight = std::trunc(H * 0.4);
    const float onGains[] = {-12, -9, -5.5f, -2, 0, 1.5f, 4, 7.5f, 10, 12};
    const float offGains[] = {3, 3, 2, 0, -1, -1, 0, 2, 3, 3};
    for (int row = 0; row < 2; ++row) {
        const CGRect frame = CGRectMake(0, 20 + row * (bandHeight + 20), W, bandHeight);
        root->addSubview(VRLEQBackgroundView::create(frame));
        auto curve = VRLEQCurveView::create(frame);
        for (size_t band = 0; band < 10; ++band)
            curve->setEQGain(row == 0 ? onGains[band] : offGains[band], band);
        curve->setOn(row == 0);
        root->addSubview(curve);
    }
    return root;
}

std::shared_ptr<UIView> makeAutoScrollLabelView(CGSize size)
{
    const double W = size.width, H = size.height;
    auto root = UIView::create(CGRectMake(0, 0, W, H));
    root->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
    const double margin = std::trunc(W * 0.05f);
    const auto title = UIColor::colorWithRed(86.0 / 255, 212.0 / 255, 253.0 / 255, 1);
    const auto grey = UIColor::colorWithWhite(234.0 / 255, 1);
    struct Line {
        const char* text;
        bool title;
        bool scrolling;
    };
    const Line lines[] = {
        {"Short title", true, false},
        {"A very long song title that does not fit on one line", true, false},
        {"A very long song title that does not fit on one line", true, true},
        {"Artist Name - An Album With A Rather Long Name (Deluxe Edition)", false, false},
        {"アーティスト名 - とても長いアルバムのタイトル（デラックス・エディション）", false, true},
    };
    double y = 30;
    for (const auto& line : lines) {
        const double height = line.title ? 41 : 24;
        auto label = VRLAutoScrollLabel::create(CGRectMake(margin, y, W - 2 * margin, height));
        label->setFont(UIFont::fontWithName(line.title ? "HelveticaNeue-Thin" : "HelveticaNeue", line.title ? 34 : 16));
        label->setTextColor(line.title ? title : grey);
        label->setLabelSpacing(static_cast<VRLAutoScrollLabel::NSInteger>(std::trunc(W * 0.25)));
        label->setFadeLength(4);
        label->setText(line.text);
        if (line.scrolling)
            label->enableShadow(); // both edges fade, as while the text moves
        root->addSubview(label);
        y += height + 24;
    }
    return root;
}

namespace
{

// A generated landscape picture: a diagonal gradient between two colours with a disc in the middle, so that
// filling (cropped) and fitting (whole) look different.
juce::Image generatedArtwork(uint64_t seed)
{
    const juce::Colour from = juce::Colour::fromHSV(static_cast<float>(seed % 7) / 7.0f, 0.7f, 0.9f, 1.0f);
    const juce::Colour to = from.withRotatedHue(0.35f).darker(0.6f);
    juce::Image image(juce::Image::ARGB, 480, 320, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(from, 0, 0, to, 480, 320, false));
    g.fillAll();
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.fillEllipse(180, 100, 120, 120);
    return image;
}

} // namespace

std::shared_ptr<UIView> makeFullscreenArtworkView(CGSize size)
{
    // The pages stay alive with the last rendering's views.
    static std::vector<std::shared_ptr<VRLFullscreenArtworkViewController>> pages;
    pages.clear();
    const double W = size.width, H = size.height;
    auto root = UIView::create(CGRectMake(0, 0, W, H));
    root->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
    const double side = std::trunc(std::min(W * 0.45, (H - 40) / 2));
    struct State {
        bool coverHidden, playing;
        double slide; // fraction of the width dragged toward the next song
    };
    const State states[] = {{false, true, 0}, {true, true, 0}, {false, false, 0}, {false, true, 0.4}};
    for (size_t i = 0; i < 4; ++i) {
        auto frame =
            UIView::create(CGRectMake(i % 2 == 0 ? 10 : W - 10 - side, 20 + (i / 2) * (side + 20), side, side));
        frame->setClipsToBounds(true);
        root->addSubview(frame);
        auto page = VRLFullscreenArtworkViewController::create();
        pages.push_back(page);
        page->setArtworkDecoder(
            [](const VRLSongIdentifier& song, ArtworkSize) { return generatedArtwork(song.songID); });
        VRLSongIdentifier song;
        song.isEmpty = false;
        song.songID = 1;
        song.filePath = "generated.flac";
        page->setSongInfo(song);
        page->setCoverHidden(states[i].coverHidden);
        page->view()->setFrame(frame->bounds());
        frame->addSubview(page->view());
        page->view()->layoutIfNeeded();
        // The artwork is decoded on the page's queue: shown once it arrives.
        dispatch::runMainQueueUntil(
            [&] { return page->artworkCache().queuedDecodes() == 0 && page->currentSongView().image() != nullptr; },
            5.0);
        page->setPlaying(states[i].playing, false);
        if (states[i].slide > 0) {
            // The next song as the page shows it beside the current one while a finger drags the artwork.
            page->nextSongView().setImage(UIImage::imageWithJuceImage(generatedArtwork(4), 1.0));
            page->nextSongTitle().setText("Next Song\nNext Artist\nAlbum Title");
            page->baseView().setFrame(CGRectOffset(page->view()->bounds(), -side * states[i].slide, 0));
        }
    }
    return root;
}

} // namespace virelo::shots

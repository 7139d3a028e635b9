#include "app/shell/VRLFullscreenArtworkViewController.h"

#include "app/library/VRLArtworkRetriever.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include "tests/app/host/HostTestSupport.h"
#include "tests/support/LibraryFixtures.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using hosttest::pump;
using hosttest::pumpUntil;
using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

constexpr CGFloat kSide = 300; // the page fills a square window of this side

// Four songs of the play list, each with a picture of its own colour, and one song outside the list.
const std::vector<std::string> kList = {"Artwork/a.dsf", "Artwork/b.dsf", "Artwork/c.dsf", "Artwork/d.dsf"};
const std::string kOutside = "Artwork/outside.dsf";
const std::map<std::string, uint32_t> kColours = {{"Artwork/a.dsf", 0xffff0000},
                                                  {"Artwork/b.dsf", 0xff00ff00},
                                                  {"Artwork/c.dsf", 0xff0000ff},
                                                  {"Artwork/d.dsf", 0xffffff00},
                                                  {kOutside, 0xffff00ff}};

// Records the taps the page hands on.
class TapRecorder : public VRLFullscreenArtworkViewControllerDelegate
{
public:
    int taps = 0;
    VRLFullscreenArtworkViewController* sender = nullptr;
    void toggleArtworkMode(VRLFullscreenArtworkViewController* from) override
    {
        ++taps;
        sender = from;
    }
};

// Counts the decodes per song file, and on which threads they ran. A test holding `gate` holds every queued decode
// that begins meanwhile (`entered` counts those that began).
struct DecodeLog {
    std::mutex mutex;
    std::map<std::string, int> perSong;
    std::atomic<int> total{0};
    std::atomic<int> onMainThread{0};
    std::mutex gate;
    std::atomic<int> entered{0};

    VRLArtworkImageCache::Decoder decoder()
    {
        return [this](const VRLSongIdentifier& song, ArtworkSize size) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++perSong[song.filePath];
            }
            ++total;
            ++entered;
            if (dispatch::isMainThread()) {
                ++onMainThread; // (never held there: the test holding the gate runs on the main thread)
            } else {
                std::lock_guard<std::mutex> pass(gate);
            }
            return VRLArtworkRetriever::retrieveWithSongInfo(song, size);
        };
    }
    int count(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return perSong[path];
    }
};

class FullscreenArtwork : public hosttest::HostSuite<FullscreenArtwork>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        for (const auto& [path, colour] : kColours) {
            const std::string name = std::filesystem::path(path).stem().string();
            librarytest::writeTaggedDsf(documents / path,
                                        {{"TIT2", "Song " + name}, {"TPE1", "Artist " + name}, {"TALB", "Album"}},
                                        librarytest::pngPicture(64, 64, colour), 2822400, "image/png");
        }
    }

protected:
    void SetUp() override
    {
        HostSuite::SetUp();
        AnimationClock::shared().setManual(true, 100.0);
        UIView::setAnimationsEnabled(true);
        host = &rig.up();
        list = hosttest::songEntries(kList);
        host->setSongList(list);
        pump();
    }
    void TearDown() override
    {
        // No decode may outlive the test (nor run while the suite's library goes).
        if (page != nullptr) {
            EXPECT_TRUE(pumpUntil([this] { return page->artworkCache().queuedDecodes() == 0; }, 10.0));
        }
        pump(0.02);
        if (page != nullptr)
            window->setRootViewController(nullptr);
        page.reset();
        window.reset();
        host->setAuditionMode(VRLAuditionMode::None);
        pump(0.02);
        AnimationClock::shared().setManual(false);
    }

    // Loads the list's song at `index` (or any song) and shows the page over it.
    void showPage(const VRLSongIdentifier& current)
    {
        ASSERT_TRUE(host->playSong(current, false));
        pump();
        page = VRLFullscreenArtworkViewController::create();
        page->setArtworkDecoder(decodes.decoder());
        page->setDelegate(&taps);
        window = UIWindow::create(CGRectMake(0, 0, kSide, kSide));
        window->setRootViewController(page);
        window->layoutIfNeeded();
        page->setPlaying(true, false);
        settle();
    }
    void showPage(size_t index) { showPage(list[index]); }

    // Runs the main queue until the three places show their songs' pictures (queued decodes arrived).
    void settle()
    {
        ASSERT_TRUE(pumpUntil([this] { return placesShowTheirSongs(); }, 10.0))
            << "current " << shownPath(page->currentSongView()) << ", next " << shownPath(page->nextSongView())
            << ", previous " << shownPath(page->previousSongView());
    }
    bool placesShowTheirSongs()
    {
        VRLSongIdentifier next, previous;
        const bool hasNext = host->getAdjacentSong(true, next);
        const bool hasPrevious = host->getAdjacentSong(false, previous);
        return shownPath(page->currentSongView()) == page->songInfo().filePath &&
               shownPath(page->nextSongView()) == (hasNext ? next.filePath : "default") &&
               shownPath(page->previousSongView()) == (hasPrevious ? previous.filePath : "default");
    }

    // The song whose picture an image view shows, told by the colour at its centre ("default" for the default
    // artwork, "" for none or another picture).
    static std::string shownPath(const UIImageView& view)
    {
        const auto image = view.image();
        if (image == nullptr)
            return "";
        const juce::Image pixels = image->juceImage();
        const juce::Colour centre = pixels.getPixelAt(pixels.getWidth() / 2, pixels.getHeight() / 2);
        for (const auto& [path, colour] : kColours)
            if (centre.getARGB() == colour)
                return path;
        const juce::Image fallback = VRLArtworkRetriever::defaultArtwork();
        if (fallback.isValid() && centre == fallback.getPixelAt(fallback.getWidth() / 2, fallback.getHeight() / 2))
            return "default";
        return "";
    }

    // One touch through the window: begins at (x, y), moves halfway, ends at (x + dx, y - dy) after `seconds`.
    void swipe(CGFloat x, CGFloat y, CGFloat dx, CGFloat dy, double seconds)
    {
        const double t0 = 50.0;
        window->sendTouchBegan({x, y}, t0);
        window->sendTouchMoved({x + dx / 2, y - dy / 2}, t0 + seconds / 2);
        window->sendTouchEnded({x + dx, y - dy}, t0 + seconds);
    }
    // Lets a slide or spring-back finish and its queued song change run.
    void finishSlide()
    {
        AnimationClock::shared().advance(VRLFullscreenArtworkViewController::kSlideDuration + 0.05);
        pump();
    }
    std::string currentPath() const { return host->getCurrentSongIdentifier().filePath; }

    VRLHost* host = nullptr;
    std::vector<VRLSongIdentifier> list;
    DecodeLog decodes;
    TapRecorder taps;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<VRLFullscreenArtworkViewController> page;
};

// ---- Building and layout ----

TEST_F(FullscreenArtwork, NeighboursLieBeyondTheEdgesWithTheirTitles)
{
    showPage(1);
    EXPECT_EQ(page->baseView().frame(), CGRectMake(0, 0, kSide, kSide));
    EXPECT_EQ(page->currentSongView().frame(), CGRectMake(0, 0, kSide, kSide));
    EXPECT_EQ(page->previousSongView().frame(), CGRectMake(-kSide, 0, kSide, kSide));
    EXPECT_EQ(page->nextSongView().frame(), CGRectMake(kSide, 0, kSide, kSide));
    // Added next, previous, current: the current one on top.
    const auto& order = page->baseView().subviews();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].get(), &page->nextSongView());
    EXPECT_EQ(order[2].get(), &page->currentSongView());
    EXPECT_EQ(page->nextSongTitle().frame(), CGRectMake(8, std::trunc(kSide / 2 - 48), kSide - 16, 96));
    EXPECT_EQ(page->nextSongTitle().text(), "Song c\nArtist c\nAlbum");
    EXPECT_EQ(page->previousSongTitle().text(), "Song a\nArtist a\nAlbum");
    EXPECT_EQ(page->currentSongTitle().text(), "");
    EXPECT_EQ(page->currentSongView().contentMode(), UIViewContentModeScaleAspectFill);
    page->setCoverHidden(true);
    EXPECT_EQ(page->previousSongView().contentMode(), UIViewContentModeScaleAspectFit);
    EXPECT_EQ(page->currentSongView().contentMode(), UIViewContentModeScaleAspectFit);
}

// ---- Slides ----

struct SlideCase {
    std::string name;
    CGFloat dx, dy;
    double seconds;
    int expected; // -1 previous song, +1 next song, 0 back
};

class ArtworkSlide : public FullscreenArtwork, public ::testing::WithParamInterface<SlideCase>
{
};

TEST_P(ArtworkSlide, ReleaseChoosesTheNeighbourOrSpringsBack)
{
    const SlideCase& c = GetParam();
    showPage(1);
    swipe(150, 150, c.dx, c.dy, c.seconds);
    EXPECT_FALSE(page->trackingFlag());
    finishSlide();
    const std::string expected = kList[static_cast<size_t>(1 + c.expected)];
    EXPECT_EQ(currentPath(), expected);
    EXPECT_EQ(page->songInfo().filePath, expected);
    EXPECT_EQ(page->baseView().frame(), CGRectMake(0, 0, kSide, kSide)) << "the base is home again";
    EXPECT_EQ(shownPath(page->currentSongView()), expected);
    EXPECT_EQ(taps.taps, 0) << "a touch that moved is no tap";
    settle();
}

const SlideCase kSlideCases[] = {
    {"SlowDragOfHalfTheWidthSpringsBack", 150, 0, 0.5, 0},
    {"SlowDragJustOverHalfRightGoesToThePrevious", 151, 0, 0.5, -1},
    {"SlowDragOfHalfTheWidthLeftSpringsBack", -150, 0, 0.5, 0},
    {"SlowDragJustOverHalfLeftGoesToTheNext", -151, 0, 0.5, 1},
    {"SlowShortDragSpringsBack", 60, 0, 0.24, 0},
    {"FlickOfTenPointsSpringsBack", 10, 0, 0.1, 0},
    {"FlickJustOverTenPointsGoesToThePrevious", 10.5, 0, 0.1, -1},
    {"FlickLeftGoesToTheNext", -30, 8, 0.2, 1},
    {"FlickAsSteepAsWideSpringsBack", 30, 30, 0.1, 0},
    {"FlickDownwardSpringsBack", 5, -40, 0.1, 0},
};

INSTANTIATE_TEST_SUITE_P(VRLFullscreenArtworkViewController, ArtworkSlide, ::testing::ValuesIn(kSlideCases),
                         testsupport::byName);

struct EdgeCase {
    std::string name;
    size_t current;
    CGFloat dx;
    double seconds;
};

class ArtworkAtListEnd : public FullscreenArtwork, public ::testing::WithParamInterface<EdgeCase>
{
};

// Without a song on that side the artwork does not follow the finger there, and a release there springs back.
TEST_P(ArtworkAtListEnd, NoSlideWithoutANeighbour)
{
    const EdgeCase& c = GetParam();
    showPage(c.current);
    window->sendTouchBegan({150, 150}, 10);
    EXPECT_EQ(page->existPreviousSong(), c.current > 0);
    EXPECT_EQ(page->existNextSong(), c.current + 1 < kList.size());
    window->sendTouchMoved({150 + c.dx, 150}, 10 + c.seconds / 2);
    EXPECT_EQ(page->baseView().frame().origin.x, 0) << "the base stays where it was";
    window->sendTouchEnded({150 + c.dx, 150}, 10 + c.seconds);
    finishSlide();
    EXPECT_EQ(currentPath(), kList[c.current]);
    EXPECT_EQ(page->baseView().frame().origin.x, 0);
}

const EdgeCase kEdgeCases[] = {
    {"FirstSongDraggedRight", 0, 200, 0.6},
    {"FirstSongFlickedRight", 0, 40, 0.1},
    {"LastSongDraggedLeft", 3, -200, 0.6},
    {"LastSongFlickedLeft", 3, -40, 0.1},
};

INSTANTIATE_TEST_SUITE_P(VRLFullscreenArtworkViewController, ArtworkAtListEnd, ::testing::ValuesIn(kEdgeCases),
                         testsupport::byName);

TEST_F(FullscreenArtwork, DragFollowsTheFingerWithinOneWidth)
{
    showPage(1);
    window->sendTouchBegan({150, 150}, 10);
    window->sendTouchMoved({190, 170}, 10.1);
    EXPECT_EQ(page->mode(), 1);
    EXPECT_EQ(page->baseView().frame(), CGRectMake(40, 0, kSide, kSide));
    window->sendTouchMoved({-250, 150}, 10.2);
    EXPECT_EQ(page->baseView().frame().origin.x, -kSide) << "limited to one width";
    window->sendTouchCancelled(10.3);
    EXPECT_FALSE(page->trackingFlag());
    EXPECT_EQ(page->baseView().frame().origin.x, 0) << "a cancel puts the base back at once";
    EXPECT_EQ(currentPath(), kList[1]);
}

TEST_F(FullscreenArtwork, TapCallsTheDelegateOnce)
{
    showPage(1);
    window->sendTouchBegan({100, 100}, 10);
    window->sendTouchEnded({100, 100}, 10.05);
    EXPECT_EQ(taps.taps, 1);
    EXPECT_EQ(taps.sender, page.get());
    finishSlide();
    EXPECT_EQ(currentPath(), kList[1]);
}

TEST_F(FullscreenArtwork, LayoutPassEndsADragAndPutsTheArtworkBack)
{
    showPage(1);
    window->sendTouchBegan({150, 150}, 10);
    window->sendTouchMoved({250, 150}, 10.5);
    window->setFrame(CGRectMake(0, 0, kSide, kSide + 20));
    window->layoutIfNeeded();
    EXPECT_FALSE(page->trackingFlag());
    EXPECT_EQ(page->baseView().frame(), CGRectMake(0, 0, kSide, kSide + 20));
    window->sendTouchEnded({290, 150}, 11);
    finishSlide();
    EXPECT_EQ(currentPath(), kList[1]) << "the ended drag no longer counts";
}

TEST_F(FullscreenArtwork, AuditionBlocksTheSongChangeAndRestoresTheArtwork)
{
    showPage(1);
    window->sendTouchBegan({150, 150}, 10);
    host->setAuditionMode(VRLAuditionMode::Forward); // an audition starts while the finger is down
    window->sendTouchMoved({30, 150}, 10.3);
    window->sendTouchEnded({-20, 150}, 10.6);
    AnimationClock::shared().advance(VRLFullscreenArtworkViewController::kSlideDuration + 0.05);
    EXPECT_EQ(shownPath(page->currentSongView()), kList[2]) << "the slide completed and showed the next artwork";
    pump();
    EXPECT_EQ(currentPath(), kList[1]);
    EXPECT_EQ(page->songInfo().filePath, kList[1]);
    EXPECT_EQ(shownPath(page->currentSongView()), kList[1]) << "the current song's artwork is back";
}

// The page lives on through a completing slide even when its owner lets it go meanwhile.
TEST_F(FullscreenArtwork, SlideCompletesAfterTheOwnerLetsThePageGo)
{
    showPage(1);
    std::weak_ptr<VRLFullscreenArtworkViewController> weak = page;
    window->sendTouchBegan({150, 150}, 10);
    window->sendTouchMoved({100, 150}, 10.05);
    window->sendTouchEnded({20, 150}, 10.1);
    page.reset(); // the window still holds it as its root
    AnimationClock::shared().advance(VRLFullscreenArtworkViewController::kSlideDuration + 0.05);
    window->setRootViewController(nullptr);
    EXPECT_FALSE(weak.expired()) << "the queued song change holds the page";
    pump();
    EXPECT_EQ(currentPath(), kList[2]);
    EXPECT_TRUE(pumpUntil([&] { return weak.expired(); }, 5.0)) << "and lets it go afterwards";
}

// ---- Song changes from elsewhere ----

TEST_F(FullscreenArtwork, ChangeForwardSwingsTheNewArtworkIn)
{
    showPage(1);
    ASSERT_TRUE(host->selectNextSong(true));
    pump();
    EXPECT_EQ(page->songInfo().filePath, kList[2]);
    EXPECT_TRUE(page->nextSongTitle().isHidden());
    AnimationClock::shared().advance(0.001);
    const auto shown = page->currentSongView().layer().presentationLayer();
    ASSERT_NE(shown, nullptr) << "the new artwork swings";
    EXPECT_NEAR(shown->position().x, kSide + kSide / 2, 3) << "starts one width to the right";
    EXPECT_NEAR(shown->position().y, kSide / 2 + kSide / 4, 3) << "and a quarter height lower";
    EXPECT_NEAR(std::atan2(shown->affineTransform().b, shown->affineTransform().a), M_PI / 4, 0.02) << "tilted";
    EXPECT_EQ(page->previousSongView().frame(), CGRectMake(0, 0, kSide, kSide)) << "the old song lies beneath";
    EXPECT_EQ(page->baseView().subviews().back().get(), &page->currentSongView());
    AnimationClock::shared().advance(VRLFullscreenArtworkViewController::kSwingDuration + 0.05);
    EXPECT_FALSE(page->nextSongTitle().isHidden());
    EXPECT_TRUE(CGAffineTransformIsIdentity(page->currentSongView().transform()));
    EXPECT_EQ(page->currentSongView().frame(), CGRectMake(0, 0, kSide, kSide));
    EXPECT_EQ(page->previousSongView().frame(), CGRectMake(-kSide, 0, kSide, kSide)) << "laid out again";
    settle();
}

TEST_F(FullscreenArtwork, ChangeWithOffsetZeroUpdatesWithoutSwing)
{
    showPage(1);
    ASSERT_TRUE(host->playSong(hosttest::songEntry(kOutside), false)); // not in the list: offset 0
    pump();
    EXPECT_EQ(page->songInfo().filePath, kOutside);
    EXPECT_TRUE(pumpUntil([&] { return shownPath(page->currentSongView()) == kOutside; }, 10.0));
    EXPECT_FALSE(page->nextSongTitle().isHidden());
    EXPECT_EQ(page->currentSongView().frame(), CGRectMake(0, 0, kSide, kSide));
    EXPECT_TRUE(page->currentSongView().layer().animationKeys().empty()) << "nothing swings";
}

TEST_F(FullscreenArtwork, SnapshotMidSwingShowsTheNewArtworkOverTheOld)
{
    showPage(1);
    ASSERT_TRUE(host->selectPreviousSong(true));
    pump();
    AnimationClock::shared().advance(0.12);
    const auto shown = page->currentSongView().layer().presentationLayer();
    ASSERT_NE(shown, nullptr);
    const CGFloat x = shown->position().x;
    EXPECT_LT(x, kSide / 2) << "coming from the left";
    EXPECT_GT(x, -kSide / 2);
    const double scale = 2;
    const juce::Image image = ViewSnapshot::render(*page->view(), scale);
    // The old artwork (b, beneath) still shows at the right edge; the new one (a) covers the point its centre
    // passes now.
    EXPECT_EQ(ViewSnapshot::pixelAt(image, scale, {kSide - 4, 4}).getARGB(), kColours.at(kList[1]));
    EXPECT_EQ(ViewSnapshot::pixelAt(image, scale, shown->position()).getARGB(), kColours.at(kList[0]));
    AnimationClock::shared().advance(1);
    const juce::Image after = ViewSnapshot::render(*page->view(), scale);
    EXPECT_EQ(ViewSnapshot::pixelAt(after, scale, {kSide - 4, 4}).getARGB(), kColours.at(kList[0]));
}

// ---- Veil ----

struct VeilCase {
    std::string name;
    bool playing;
    bool animated;
    float opacity;
};

class ArtworkVeil : public FullscreenArtwork, public ::testing::WithParamInterface<VeilCase>
{
};

TEST_P(ArtworkVeil, DimsWhileNotPlaying)
{
    const VeilCase& c = GetParam();
    showPage(1);
    page->setPlaying(!c.playing, false);
    page->setPlaying(c.playing, c.animated);
    EXPECT_EQ(page->artworkDarkLayer().opacity(), c.opacity);
    if (c.animated) {
        AnimationClock::shared().advance(VRLFullscreenArtworkViewController::kVeilDuration / 2);
        const auto shown = page->artworkDarkLayer().presentationLayer();
        ASSERT_NE(shown, nullptr);
        EXPECT_GT(shown->opacity(), 0.05f);
        EXPECT_LT(shown->opacity(), 0.95f);
    } else {
        EXPECT_TRUE(page->artworkDarkLayer().animationKeys().empty());
    }
    AnimationClock::shared().advance(0.5);
    EXPECT_EQ(page->artworkDarkLayer().opacity(), c.opacity);
    const double scale = 1;
    const juce::Colour centre = ViewSnapshot::pixelAt(ViewSnapshot::render(*page->view(), scale), scale, {150, 150});
    const juce::Colour green(kColours.at(kList[1]));
    if (c.playing)
        EXPECT_EQ(centre.getARGB(), green.getARGB());
    else
        EXPECT_LT(centre.getGreen(), 120) << "60 % black over the artwork";
}

const VeilCase kVeilCases[] = {
    {"PauseAtOnce", false, false, 1.0f},
    {"PauseAnimated", false, true, 1.0f},
    {"ResumeAtOnce", true, false, 0.0f},
    {"ResumeAnimated", true, true, 0.0f},
};

INSTANTIATE_TEST_SUITE_P(VRLFullscreenArtworkViewController, ArtworkVeil, ::testing::ValuesIn(kVeilCases),
                         testsupport::byName);

// ---- Decoded artwork kept ----

TEST_F(FullscreenArtwork, LayoutPassesDecodeNothingAgain)
{
    showPage(1);
    EXPECT_EQ(decodes.total.load(), 3);
    EXPECT_EQ(decodes.onMainThread.load(), 0) << "no artwork is decoded on the main thread";
    for (int step = 1; step <= 20; ++step) {
        window->setFrame(CGRectMake(0, 0, kSide + step, kSide + 2 * step)); // a window being resized
        window->layoutIfNeeded();
        EXPECT_EQ(shownPath(page->currentSongView()), kList[1]);
    }
    pump();
    EXPECT_EQ(decodes.total.load(), 3);
    for (const auto& path : {kList[0], kList[1], kList[2]})
        EXPECT_EQ(decodes.count(path), 1) << path;

    // After a slide the new current song was already decoded as the neighbour: only the new neighbour is read.
    const CGFloat w = kSide + 20;
    swipe(w / 2, 100, -(w / 2 + 5), 0, 0.5);
    finishSlide();
    ASSERT_EQ(currentPath(), kList[2]);
    settle();
    EXPECT_EQ(decodes.count(kList[3]), 1);
    EXPECT_EQ(decodes.total.load(), 4);
    EXPECT_EQ(page->artworkCache().count(), 3u) << "only the shown songs are kept";
}

// A song change whose artwork is not kept yet decodes nothing on the main thread: the new artwork is decoded on the
// page's queue, and the current place shows the previous song's picture until it arrives (through the swing-in).
TEST_F(FullscreenArtwork, SongChangeDecodesOnTheQueueAndKeepsThePreviousPictureUntilThen)
{
    showPage(3); // d, with c beside it: a and b were never decoded
    std::unique_lock<std::mutex> held(decodes.gate);
    const int before = decodes.entered.load();
    ASSERT_TRUE(host->playSong(list[0], false)); // back to a: the swing-in from the left
    pump();
    ASSERT_EQ(page->songInfo().filePath, kList[0]);
    ASSERT_TRUE(pumpUntil([&] { return decodes.entered.load() > before; }, 5.0)) << "the decode is on its way";
    EXPECT_EQ(shownPath(page->currentSongView()), kList[3]) << "the previous picture stays meanwhile";
    AnimationClock::shared().advance(VRLFullscreenArtworkViewController::kSwingDuration + 0.05);
    pump(0.1);
    EXPECT_EQ(shownPath(page->currentSongView()), kList[3]) << "still, after the swing";
    held.unlock();
    EXPECT_TRUE(pumpUntil([&] { return shownPath(page->currentSongView()) == kList[0]; }, 10.0));
    settle();
    EXPECT_EQ(decodes.onMainThread.load(), 0);
    EXPECT_EQ(decodes.count(kList[0]), 1);
}

// A decode for a song the page has already left is dropped when it comes: the place shows the song it shows now.
TEST_F(FullscreenArtwork, StaleDecodeOfAnOlderSongIsDropped)
{
    showPage(3);
    std::unique_lock<std::mutex> held(decodes.gate);
    const int before = decodes.entered.load();
    ASSERT_TRUE(host->playSong(list[0], false));
    pump();
    // a's decode runs (held at the gate) when the song changes again, to one outside the list.
    ASSERT_TRUE(pumpUntil([&] { return decodes.entered.load() > before; }, 5.0));
    ASSERT_TRUE(host->playSong(hosttest::songEntry(kOutside), false));
    pump();
    ASSERT_EQ(page->songInfo().filePath, kOutside);
    AnimationClock::shared().advance(VRLFullscreenArtworkViewController::kSwingDuration + 0.05);
    held.unlock();
    bool showedStale = false;
    EXPECT_TRUE(pumpUntil(
        [&] {
            const std::string shown = shownPath(page->currentSongView());
            showedStale = showedStale || shown == kList[0];
            return shown == kOutside;
        },
        10.0));
    EXPECT_FALSE(showedStale) << "a's late picture never showed for the song outside the list";
    EXPECT_EQ(decodes.count(kList[0]), 1) << "a's decode did run (and came late)";
    EXPECT_EQ(decodes.onMainThread.load(), 0);
}

// A neighbour's picture that arrives after the page moved on to other songs is not shown in their place.
TEST_F(FullscreenArtwork, LateDecodeIsNotShownForAnotherSong)
{
    struct Gate {
        std::mutex mutex;
        std::atomic<int> waiting{0};
    };
    auto gate = std::make_shared<Gate>();
    std::unique_lock<std::mutex> held(gate->mutex);
    ASSERT_TRUE(host->playSong(list[1], false));
    pump();
    page = VRLFullscreenArtworkViewController::create();
    page->setArtworkDecoder([gate](const VRLSongIdentifier& song, ArtworkSize size) {
        if (!dispatch::isMainThread()) {
            ++gate->waiting;
            std::lock_guard<std::mutex> pass(gate->mutex); // queued decodes wait until the test lets them go
        }
        return VRLArtworkRetriever::retrieveWithSongInfo(song, size);
    });
    window = UIWindow::create(CGRectMake(0, 0, kSide, kSide));
    window->setRootViewController(page);
    window->layoutIfNeeded();
    ASSERT_TRUE(pumpUntil([&] { return gate->waiting.load() >= 1; }, 5.0));
    EXPECT_EQ(shownPath(page->nextSongView()), "default") << "waiting for its picture";

    ASSERT_TRUE(host->playSong(list[3], false)); // the last song: no next one
    pump();
    held.unlock();
    pump(0.3);
    EXPECT_EQ(shownPath(page->currentSongView()), kList[3]);
    EXPECT_EQ(shownPath(page->nextSongView()), "default") << "c's late picture stays out";
    EXPECT_TRUE(pumpUntil([&] { return shownPath(page->previousSongView()) == kList[2]; }, 5.0));
}

} // namespace

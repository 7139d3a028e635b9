// The media-library list screens over a generated Music folder, shown in a navigation controller in a 375 x 667
// window with the real host on a paced capture route: what each table is given (sections, heads, rows, texts,
// footer), taps that play through the importer or push the next screen, the alert for a song that cannot be
// played, the now-playing marks of each screen, the background format look-up keyed by song, and headless
// renders of the album tracks header, dimmed rows and the genres list probed at a few pixels.
#include "tests/app/browser/MediaBrowserTestSupport.h"

#include "app/browser/VRLAlbumSongTableViewCell.h"
#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLSongTableViewCell.h"
#include "app/browser/VRLiPodLibraryAlbumsViewController.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"
#include "app/browser/VRLiPodLibraryArtistsViewController.h"
#include "app/browser/VRLiPodLibraryCompilationsViewController.h"
#include "app/browser/VRLiPodLibraryComposersViewController.h"
#include "app/browser/VRLiPodLibraryGenresViewController.h"
#include "app/browser/VRLiPodLibraryMoreViewController.h"
#include "app/browser/VRLiPodLibraryPages.h"
#include "app/browser/VRLiPodLibraryPlaylistViewController.h"
#include "app/browser/VRLiPodLibraryPlaylistsViewController.h"
#include "app/browser/VRLiPodLibrarySongsViewController.h"
#include "app/library/MPMediaItemNelto.h"
#include "app/services/VRLSettingController.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <set>

using namespace browsertest;
using namespace hosttest;
using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

namespace
{

// Name of the notification that tests count through NotificationLog. They pump until the count is
// exactly one, so a tap that posted it twice at once would never satisfy the wait.
constexpr const char* kSongSelected = "VRLiPodLibrarySongSelected";

// Converts a theme colour to JUCE's type so that it can be compared with pixels read from a
// rendered image. The components are narrowed to float because fromFloatRGBA() takes floats in the
// range 0 to 1.
juce::Colour colourAt(const UIColor& c)
{
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red()), static_cast<float>(c.green()),
                                       static_cast<float>(c.blue()), static_cast<float>(c.alpha()));
}

// Compares channel by channel with an inclusive tolerance and ignores alpha. The channel values
// are promoted to int before the subtraction, so a negative difference survives until std::abs.
// With the default tolerance, 100 against 106 matches and 100 against 107 does not.
bool nearColour(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

/// The colour at the centre of an image view's picture (transparent without one).
juce::Colour centreOfView(const UIImageView& view)
{
    // Transparent black has a red value of 0, so a cell without artwork fails the "red cover"
    // checks instead of dereferencing a null image.
    if (view.image() == nullptr)
        return juce::Colours::transparentBlack;
    const juce::Image image = view.image()->juceImage();
    return image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2);
}

/// The brightest channel value inside a rectangle (points) of an image rendered at the scale.
int brightestIn(const juce::Image& image, double scale, const CGRect& rect)
{
    // The result stays 0 when the rectangle lies wholly outside the image, so a misplaced probe
    // fails a "greater than" expectation rather than passing.
    int best = 0;
    // Points become pixels by multiplying with the scale and truncating, and the far edges are
    // excluded. For example, the rectangle (96, 8, 120, 24) at scale 2 covers x from 192 to 431
    // and y from 16 to 63.
    for (int y = static_cast<int>(rect.origin.y * scale); y < static_cast<int>(CGRectGetMaxY(rect) * scale); ++y)
        for (int x = static_cast<int>(rect.origin.x * scale); x < static_cast<int>(CGRectGetMaxX(rect) * scale); ++x) {
            // The loops may run past the image when a frame reaches over its edge; those positions
            // are skipped so that they add nothing to the result.
            if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
                continue;
            const juce::Colour c = image.getPixelAt(x, y);
            best = std::max({best, int(c.getRed()), int(c.getGreen()), int(c.getBlue())});
        }
    return best;
}

/// The ink of text drawn over a plain background: the sum, over a rectangle (points), of how far each pixel's
/// brightest channel rises above the background's. Drawing the same text at alpha a gives a times the ink.
double inkIn(const juce::Image& image, double scale, const CGRect& rect, juce::Colour background)
{
    // Brightness is the largest of the three channels here too, so the background and the pixels
    // are measured in the same way.
    const int base = std::max({int(background.getRed()), int(background.getGreen()), int(background.getBlue())});
    double ink = 0;
    for (int y = static_cast<int>(rect.origin.y * scale); y < static_cast<int>(CGRectGetMaxY(rect) * scale); ++y)
        for (int x = static_cast<int>(rect.origin.x * scale); x < static_cast<int>(CGRectGetMaxX(rect) * scale); ++x) {
            if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
                continue;
            const juce::Colour c = image.getPixelAt(x, y);
            // The difference is clamped at zero, so a pixel darker than the background cannot
            // cancel ink found elsewhere. With a base of 30, a pixel whose brightest channel is
            // 200 adds 170, and one at 20 adds nothing.
            ink += std::max(0, std::max({int(c.getRed()), int(c.getGreen()), int(c.getBlue())}) - base);
        }
    return ink;
}

// Fixture shared by the screen tests. A test usually creates a screen, puts it on display with
// show(), drives it with tap(), and then reads the cells, the navigation stack or the host.
// Animations run on a manual clock, so a push, an alert or a fade makes progress when settle() is
// called, while notifications and background look-ups need pump() or pumpUntil().
class VRLiPodLibraryScreensTest : public MediaSuite<VRLiPodLibraryScreensTest>
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the library and the rig exist
        // for as long as the window and the screens do.
        MediaSuite::SetUp();
        // With the clock under manual control, a transition's end does not depend on how fast the
        // machine is.
        AnimationClock::shared().setManual(true, 100.0);
        // The pixel probes depend on this width: x positions such as 360 are chosen to fall inside
        // the right edge of a 375-point row.
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        // The fixture's hold on the window and the controllers is dropped before pumping, so that
        // look-ups still in the queue complete while the library is still there but the screens
        // are no longer held here.
        window.reset();
        nav.reset();
        pump(0.05); // queued look-ups run (and find nothing) before the library goes
        // The clock is shared by the whole process. Leaving it manual would freeze animations for
        // whichever test runs next outside this fixture.
        AnimationClock::shared().setManual(false);
        MediaSuite::TearDown();
    }
    // Wraps the screen in a new navigation controller and makes that the window's root. The layout
    // pass at the end matters: visibleCellAt() and the rendering tests need the table to have laid
    // out its rows already.
    void show(const std::shared_ptr<UIViewController>& root)
    {
        nav = UINavigationController::initWithRootViewController(root);
        window->setRootViewController(nav);
        window->layoutIfNeeded();
    }
    // Moves the clock just past the length of a push or pop, so that the transition counts as
    // finished. The tests use the same step for presenting and closing an alert and for the
    // dimming of a row, so those animations have to fit into it as well.
    static void settle() { AnimationClock::shared().advance(UINavigationController::transitionDuration + 0.05); }
    // Calls the screen's selection handler directly instead of sending a touch, then finishes
    // whatever transition it began. After it returns, top() gives the pushed screen if the row
    // opened one.
    static void tap(VRLLibraryListViewController& screen, const NSIndexPath& path)
    {
        screen.didSelectRowAtIndexPath(screen.tableView(), path);
        settle();
    }
    /// The screen on top of the navigation stack, as the given type.
    template <typename Screen> Screen* top() const { return dynamic_cast<Screen*>(nav->topViewController()); }
    // Collects one head per section by asking the screen as the table would. A section without a
    // title is entered as "-", so it still takes its place in the list and a comparison shows
    // where the title is missing.
    static std::vector<std::string> heads(VRLLibraryListViewController& screen)
    {
        std::vector<std::string> out;
        UITableView* table = screen.tableView();
        for (NSInteger s = 0; s < table->numberOfSections(); ++s)
            out.push_back(screen.titleForHeaderInSection(table, s).value_or("-"));
        return out;
    }
    /// The index path of the first row whose song has the title, searched through the screen's table.
    template <typename Screen> static std::optional<NSIndexPath> songRow(Screen& screen, const std::string& title)
    {
        // The section and row counts come from the table while the songs come from the screen's
        // data, so the search also depends on the two agreeing.
        UITableView* table = screen.tableView();
        for (NSInteger s = 0; s < table->numberOfSections(); ++s)
            for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r) {
                // A position without a song is passed over, which keeps the search usable on lists
                // that may hold no record there.
                const VRLSongInfo* song = screen.data().retrieveSongInfo(s, r);
                if (song != nullptr && song->mediaItem()->title() == title)
                    return NSIndexPath(s, r);
            }
        // Several tests dereference the result without a check, so the title they pass must be in
        // the list at that moment. Where two songs share a title, the caller gets the first one in
        // section and row order.
        return std::nullopt;
    }
    // Asks the screen, as data source, to build or refill a cell for the row. That works for rows
    // outside the visible area, but the cell returned need not be the one on display, so it is
    // suited to checking texts and not to waiting for a later change. A cell of another class
    // gives null.
    template <typename Cell>
    static std::shared_ptr<Cell> cellAt(VRLLibraryListViewController& screen, const NSIndexPath& path)
    {
        return std::dynamic_pointer_cast<Cell>(screen.cellForRowAtIndexPath(screen.tableView(), path));
    }
    // Asks the table for the cell it is displaying at the path. Tests that wait for a now-playing
    // mark or a format text to arrive need this one, because later updates go to the cells on
    // display. A cell of another class gives null.
    template <typename Cell>
    static std::shared_ptr<Cell> visibleCellAt(VRLLibraryListViewController& screen, const NSIndexPath& path)
    {
        return std::dynamic_pointer_cast<Cell>(screen.tableView()->cellForRowAtIndexPath(path));
    }

    /// The rig's route plays 32 times faster than real time: a song of the Music folder lasts from 10 ms to 2 s, and
    /// a list that went on would take the mark to the next row, or end, before a loaded machine's main thread came
    /// to look. The current song repeats instead, playing until the test pauses it.
    static void keepPlayingTheCurrentSong(VRLHost& host)
    {
        // The tests call this before the status first goes to Play, while the loaded song is still
        // paused. The settings stay in force on the host, so a test that later imports another
        // song does not need to call it again.
        host.setPlayerMode(VRLPlayerMode::OneSong);
        host.setRepeat(true);
    }

    // Root of the view tree. It gives the table its size, and layoutIfNeeded() on it brings the
    // rows up to date after a reload or a pop.
    std::shared_ptr<UIWindow> window;
    // Set by show() and read by top(), so top() must not be used in a test that installs its own
    // root controller, as the browser test does.
    std::shared_ptr<UINavigationController> nav;
};

// ---- Songs page ----

TEST_F(VRLiPodLibraryScreensTest, SongsPageFilesEverySongUnderItsHeadWithTheCountFooter)
{
    auto screen = VRLiPodLibrarySongsViewController::create(englishHeads());
    show(screen);
    UITableView* table = screen->tableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(screen->totalSongsLabel()->text(), "10 Songs");
    EXPECT_EQ(table->rowHeight(), 56);
    // The index titles and the section heads have to match one for one. An entry in the index
    // stands for the section at the same position, so an extra or missing title would send a jump
    // to the wrong section.
    EXPECT_EQ(screen->sectionIndexTitlesForTableView(table), screen->data().sectionIndexTitles());
    EXPECT_EQ(heads(*screen), screen->data().sectionIndexTitles());

    // Punctuation is removed before the head is taken; the sort title wins over the title; the full-width A is
    // an A; nothing is sorted inside a section.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"(Live) Bitch", "L"}, {"Air", "O"}, {"Ａbove", "A"}, {"9 to 5", "#"}, {"カノン", "#"}, {"kind of blue", "K"}};
    // Each pair covers one filing rule. "(Live) Bitch" loses its bracket and goes under L, "Air"
    // would be under A by its plain title, "kind of blue" shows that a small letter joins the
    // capital K, and "9 to 5" and the Japanese title share "#".
    for (const auto& [title, head] : expected) {
        const std::optional<NSIndexPath> path = songRow(*screen, title);
        // This has to be an assertion that stops the test, since the path is dereferenced on the
        // next line.
        ASSERT_TRUE(path.has_value()) << title;
        EXPECT_EQ(screen->titleForHeaderInSection(table, path->section()), head) << title;
    }
    const auto cell = cellAt<VRLSongTableViewCell>(*screen, *songRow(*screen, "Angie"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->songTitleLabel()->text(), "Angie");
    EXPECT_EQ(cell->artistLabel()->text(), "The Rolling Band");
    EXPECT_EQ(cell->albumLabel()->text(), "Sticky");
    EXPECT_TRUE(cell->playable());
    // The colour is checked by wide bounds, strongly red and hardly green, which leaves room for
    // small changes from scaling or image compression.
    EXPECT_TRUE(centreOfView(*cell->artwork()).getRed() > 200 && centreOfView(*cell->artwork()).getGreen() < 60)
        << "the song's own red cover";
}

TEST_F(VRLiPodLibraryScreensTest, SongsPageFooterFollowsTheLibraryAndNoSongsReadsNoSongs)
{
    auto screen = VRLiPodLibrarySongsViewController::create(englishHeads());
    show(screen);
    // Turns every song except "Beta" into a cloud item. A record with no title also differs from
    // "Beta" and so becomes a cloud item too. One song is left, which exercises the singular form
    // in the footer.
    describe([](MediaItemRecord& r) { r.cloudItem = r.title != std::optional<std::string>("Beta"); });
    screen->libraryDidChange();
    EXPECT_EQ(screen->totalSongsLabel()->text(), "1 Song");
    EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
    // With every song in the cloud no section may remain, and the index has to be empty along with
    // it.
    describe([](MediaItemRecord& r) { r.cloudItem = true; });
    screen->libraryDidChange();
    EXPECT_EQ(screen->totalSongsLabel()->text(), "No Songs");
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
    EXPECT_TRUE(screen->sectionIndexTitlesForTableView(screen->tableView()).empty());
}

TEST_F(VRLiPodLibraryScreensTest, TappingASongPlaysTheWholeListThroughTheHostAndMarksItWhilePlaying)
{
    // The real host is started before the screen is created, so that the tap has a player to load
    // the list into.
    VRLHost& host = rig.up();
    auto screen = VRLiPodLibrarySongsViewController::create(englishHeads());
    show(screen);
    // The log is created before the tap so that it is already listening when the selection is
    // announced.
    NotificationLog log({kSongSelected});
    const NSIndexPath beta = *songRow(*screen, "Beta");
    tap(*screen, beta);

    // The host is read straight after the tap without pumping, so the import must have set the
    // current song before the selection handler returns. The notification checked further down is
    // allowed to arrive later.
    const VRLSongIdentifier current = host.getCurrentSongIdentifier();
    EXPECT_TRUE(current.isiPodLibrary);
    EXPECT_EQ(current.songID, itemTitled("Beta")->persistentID());
    EXPECT_EQ(current.playlistInfo.songListType, VRLSongListTypeSongs);
    EXPECT_EQ(host.getSongList().size(), 10u) << "every song of the page, in its order";
    // The order handed over is that of the page's records, not the order in which the songs were
    // indexed, so the first entry is compared with the first record of the page.
    EXPECT_EQ(host.getSongList().front().songID, screen->data().allRecords().front().songInfo().songID);
    ASSERT_TRUE(pumpUntil([&] { return log.count(kSongSelected) == 1; }));

    // The cell is fetched once and then watched. The mark must appear on this same object, without
    // the table being reloaded by the test.
    const auto cell = visibleCellAt<VRLSongTableViewCell>(*screen, beta);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->nowPlaying()) << "loaded paused";
    keepPlayingTheCurrentSong(host);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return cell->nowPlaying(); })) << "re-marked on the host's notification";
    // Checked after Beta's mark has arrived; an earlier check would pass simply because nothing
    // had been marked yet.
    EXPECT_FALSE(visibleCellAt<VRLSongTableViewCell>(*screen, *songRow(*screen, "Alpha"))->nowPlaying());
    host.setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(pumpUntil([&] { return !cell->nowPlaying(); }));
}

TEST_F(VRLiPodLibraryScreensTest, ProtectedSongIsDimmedAndItsTapPresentsTheAlertAndLeavesTheHostAlone)
{
    // Protects "Beta" alone. This is done before the screen is created, so the flag is already in
    // the records from which the list is built.
    describe([](MediaItemRecord& r) { r.protectedAsset = r.title == std::optional<std::string>("Beta"); });
    VRLHost& host = rig.up();
    auto screen = VRLiPodLibrarySongsViewController::create(englishHeads());
    show(screen);
    const NSIndexPath beta = *songRow(*screen, "Beta");
    EXPECT_FALSE(cellAt<VRLSongTableViewCell>(*screen, beta)->playable());

    tap(*screen, beta);
    // The alert is presented over the whole window, from the top of the screen's container.
    auto* alert = dynamic_cast<UIAlertController*>(nav->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Cannot Play Song");
    EXPECT_EQ(alert->message(), "This song is protected and cannot be played by this player.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyleDefault);
    // Nothing has been loaded before the tap, so an empty list and no current song show that the
    // refused tap never reached the importer.
    EXPECT_FALSE(host.hasCurrentSong());
    EXPECT_TRUE(host.getSongList().empty());

    settle(); // presented
    // Sends the control event of a press to the button itself, so the alert's own closing path is
    // exercised.
    alert->buttonForAction(0)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    // The clock step ends the closing animation, and this pump lets messages queued by it run
    // before the presented controller is checked.
    pump();
    EXPECT_EQ(nav->presentedViewController(), nullptr) << "the one button only closes the alert";
    EXPECT_FALSE(host.hasCurrentSong());
}

TEST_F(VRLiPodLibraryScreensTest, FormatsAreLookedUpPerSongSoSongsWithOneTitleKeepTheirOwn)
{
    // The MP3 takes the title of a FLAC song: the two rows differ only in their song.
    describe([](MediaItemRecord& r) {
        if (r.title == std::optional<std::string>("kind of blue"))
            r.title = "Angie";
    });
    auto screen = VRLiPodLibrarySongsViewController::create(englishHeads());
    show(screen);
    // Pairs each displayed cell with the format text worked out directly from its own song.
    // Holding shared pointers keeps the cells alive while the test waits for the look-ups.
    std::vector<std::pair<std::shared_ptr<VRLSongTableViewCell>, std::string>> rows;
    UITableView* table = screen->tableView();
    for (NSInteger s = 0; s < table->numberOfSections(); ++s)
        for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r) {
            const VRLSongInfo* song = screen->data().retrieveSongInfo(s, r);
            if (song->mediaItem()->title() != "Angie")
                continue;
            auto cell = visibleCellAt<VRLSongTableViewCell>(*screen, NSIndexPath(s, r));
            // Both rows have to be on display, because the looked-up text is delivered to visible
            // cells.
            ASSERT_NE(cell, nullptr);
            rows.emplace_back(cell, MPMediaItemNelto::format(*song->mediaItem()));
        }
    ASSERT_EQ(rows.size(), 2u);
    // Guards the test itself: if both songs had the same format, a look-up keyed by title would
    // give the right answer by accident.
    ASSERT_NE(rows[0].second, rows[1].second) << "FLAC and MP3";
    // Both texts must be right at the same moment. If the look-up were keyed by title, the two
    // rows would end up with one format between them and the wait would time out.
    ASSERT_TRUE(pumpUntil([&] {
        return rows[0].first->formatLabel()->text() == rows[0].second &&
               rows[1].first->formatLabel()->text() == rows[1].second;
    }));
    // Shown again, each row takes its own song's cached text at once.
    table->reloadData();
    // Lays out the rows after the reload, so the cells are filled again before the texts are read.
    window->layoutIfNeeded();
    for (NSInteger s = 0; s < table->numberOfSections(); ++s)
        for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r) {
            const VRLSongInfo* song = screen->data().retrieveSongInfo(s, r);
            if (song->mediaItem()->title() == "Angie") {
                // There is no pumping between the reload and this check. The text therefore has to
                // be in place when the cell is filled and cannot come from a new background
                // look-up.
                EXPECT_EQ(cellAt<VRLSongTableViewCell>(*screen, NSIndexPath(s, r))->formatLabel()->text(),
                          MPMediaItemNelto::format(*song->mediaItem()));
            }
        }
}

TEST_F(VRLiPodLibraryScreensTest, SwipeToTheLeftAsksToSwitchLibraries)
{
    auto screen = VRLiPodLibrarySongsViewController::create(englishHeads());
    show(screen);
    EXPECT_EQ(screen->options().modeSwipe, VRLLibraryListViewController::ModeSwipe::Left);
    NotificationLog log({VRLLibraryListViewController::modeWillSwitchNotification});
    // Calls the swipe handler directly. The count is read with no pumping in between, so the
    // notification has to be posted before the handler returns.
    screen->handleSwipeFrom();
    EXPECT_EQ(log.count(VRLLibraryListViewController::modeWillSwitchNotification), 1);
}

// ---- Playlists ----

TEST_F(VRLiPodLibraryScreensTest, PlaylistsPageShowsNamesWithKeptSongsAndMinutes)
{
    auto screen = VRLiPodLibraryPlaylistsViewController::create();
    show(screen);
    UITableView* table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->rowHeight(), 64);
    EXPECT_TRUE(screen->sectionIndexTitlesForTableView(table).empty());
    // A list with a single unnamed section must give neither height nor view for its header, or an
    // empty band would appear above the first playlist.
    EXPECT_EQ(screen->heightForHeaderInSection(table, 0), 0);
    EXPECT_EQ(screen->viewForHeaderInSection(table, 0), nullptr);
    // Rows are collected by name because the test does not fix the order of the two playlists.
    std::map<std::string, std::string> rows;
    for (NSInteger r = 0; r < 2; ++r) {
        auto cell = screen->cellForRowAtIndexPath(table, NSIndexPath(0, r));
        EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
        rows[cell->textLabel()->text()] = cell->detailTextLabel()->text();
    }
    // 30 + 0.3 + 30 + 0.5 seconds: one minute.
    EXPECT_EQ(rows["Road Trip"], "4 songs, 1 min");
    // An empty playlist has its own wording and no minutes part.
    EXPECT_EQ(rows["Empty"], "no songs");
    // The bar is hidden on the page's own list and comes back when a playlist is opened, which the
    // next test checks after its tap.
    EXPECT_TRUE(nav->isNavigationBarHidden());
}

TEST_F(VRLiPodLibraryScreensTest, PlaylistPlaysWithItsOneBasedOrderAndIDAndMarksOnlyThatPosition)
{
    // Removing "Alpha" from the kept songs makes the positions shift. The order numbers expected
    // below therefore count the rows that are shown, not the entries stored in the playlist.
    describe([](MediaItemRecord& r) { r.cloudItem = r.title == std::optional<std::string>("Alpha"); });
    VRLHost& host = rig.up();
    auto screen = VRLiPodLibraryPlaylistsViewController::create();
    show(screen);
    // Starts at -1 so that the assertion after the loop can tell "not found" from row 0.
    NSInteger road = -1;
    for (NSInteger r = 0; r < 2; ++r)
        if (screen->data().retrievePlaylist(0, r)->name() == "Road Trip")
            road = r;
    ASSERT_GE(road, 0);
    // Read before the tap, so the ID given to the player can be compared with the one the playlist
    // itself carries.
    const uint64_t playlistID = screen->data().retrievePlaylist(0, road)->persistentID();
    EXPECT_EQ(screen->cellForRowAtIndexPath(screen->tableView(), NSIndexPath(0, road))->detailTextLabel()->text(),
              "3 songs, 1 min")
        << "the cloud item is not kept";
    tap(*screen, NSIndexPath(0, road));
    auto* playlist = top<VRLiPodLibraryPlaylistViewController>();
    ASSERT_NE(playlist, nullptr);
    EXPECT_EQ(playlist->title(), "Road Trip");
    EXPECT_FALSE(nav->isNavigationBarHidden());
    UITableView* table = playlist->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    // "Angie" appears twice, which makes the two rows equal in song ID. Their position in the
    // playlist is what tells them apart.
    const std::vector<std::string> titles = {"Angie", "Angie", "kind of blue"};
    for (NSInteger r = 0; r < 3; ++r)
        EXPECT_EQ(cellAt<VRLSongTableViewCell>(*playlist, NSIndexPath(0, r))->songTitleLabel()->text(),
                  titles[static_cast<size_t>(r)]);

    NotificationLog log({kSongSelected});
    tap(*playlist, NSIndexPath(0, 1)); // the second Angie, now at position 2
    const VRLSongIdentifier current = host.getCurrentSongIdentifier();
    EXPECT_EQ(current.playlistInfo.songListType, VRLSongListTypePlaylist);
    EXPECT_EQ(current.playlistInfo.playlistPlayOrder, 2u);
    EXPECT_EQ(current.playlistInfo.playlistID, playlistID);
    ASSERT_EQ(host.getSongList().size(), 3u);
    // Every entry handed to the host carries its own position, counted from one: rows 0, 1 and 2
    // become 1, 2 and 3.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(host.getSongList()[i].playlistInfo.playlistPlayOrder, i + 1);
    ASSERT_TRUE(pumpUntil([&] { return log.count(kSongSelected) == 1; }));

    keepPlayingTheCurrentSong(host);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    const auto first = visibleCellAt<VRLSongTableViewCell>(*playlist, NSIndexPath(0, 0));
    const auto second = visibleCellAt<VRLSongTableViewCell>(*playlist, NSIndexPath(0, 1));
    // Waiting for the second row first gives meaning to the check on the first row, which would
    // otherwise hold before any marking had happened.
    ASSERT_TRUE(pumpUntil([&] { return second->nowPlaying(); }));
    EXPECT_FALSE(first->nowPlaying()) << "the same song at another position is not marked";

    // The songs page does not mark a song started from a playlist.
    auto songs = VRLiPodLibrarySongsViewController::create(englishHeads());
    // This screen is never put in a window, so its view has to be loaded by hand. Its cell is
    // requested through the data source for the same reason, as no row of it is on display.
    songs->loadViewIfNeeded();
    EXPECT_FALSE(cellAt<VRLSongTableViewCell>(*songs, *songRow(*songs, "Angie"))->nowPlaying());
}

TEST_F(VRLiPodLibraryScreensTest, LibraryChangeReturnsThePlaylistsPageToItsList)
{
    auto screen = VRLiPodLibraryPlaylistsViewController::create();
    show(screen);
    tap(*screen, NSIndexPath(0, 0));
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    // The edit changes no record. The return to the list must therefore follow from the library
    // change itself and not from a difference in the contents.
    describe([](MediaItemRecord&) {});
    screen->libraryDidChange();
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "popped without animation";
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
}

// ---- Artists and album tracks ----

TEST_F(VRLiPodLibraryScreensTest, ArtistsPageRowsCountAlbumsAndSongsAndOpenTheArtistsAlbums)
{
    auto screen = VRLiPodLibraryArtistsViewController::create(englishHeads());
    show(screen);
    UITableView* table = screen->tableView();
    EXPECT_EQ(heads(*screen), screen->data().sectionIndexTitles());
    std::optional<NSIndexPath> rolling;
    std::optional<NSIndexPath> orchestra;
    // Both artists are looked up by the text of their cells, so the test does not rely on which
    // section or row they were filed in.
    for (NSInteger s = 0; s < table->numberOfSections(); ++s)
        for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r) {
            auto cell = cellAt<VRLArtistTableViewCell>(*screen, NSIndexPath(s, r));
            if (cell->artistLabel()->text() == "The Rolling Band")
                rolling = NSIndexPath(s, r);
            if (cell->artistLabel()->text() == "The Orchestra")
                orchestra = NSIndexPath(s, r);
        }
    ASSERT_TRUE(rolling.has_value());
    ASSERT_TRUE(orchestra.has_value());
    EXPECT_EQ(cellAt<VRLArtistTableViewCell>(*screen, *rolling)->descriptionLabel()->text(), "1 album, 2 songs");
    // "The Rolling Band" goes under R because the leading article is ignored, while "The
    // Orchestra" is filed by the sort name that its record carries.
    EXPECT_EQ(screen->titleForHeaderInSection(table, rolling->section()), "R") << "article trimmed";
    EXPECT_EQ(screen->titleForHeaderInSection(table, orchestra->section()), "O") << "sort album artist";

    tap(*screen, *rolling);
    auto* tracks = top<VRLiPodLibraryArtistsAlbumsViewController>();
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->title(), "The Rolling Band");
    // The track screen has one section per album, so an artist with one album gives a single
    // section holding both songs.
    ASSERT_EQ(tracks->tableView()->numberOfSections(), 1);
    EXPECT_EQ(tracks->tableView()->numberOfRowsInSection(0), 2);

    // As on the playlists page, a change without any edit has to close the pushed screen, since
    // the albums it was given come from the earlier library contents.
    describe([](MediaItemRecord&) {});
    screen->libraryDidChange();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// One expected track row. The title is used both to find the song in the library and as the
// expected text, and an empty track number means that the label must stay blank.
struct TrackCase {
    std::string name;
    std::string title;
    std::string trackNumber;
    std::string duration;
};

// GoogleTest finds this overload by argument-dependent look-up and uses it in failure messages,
// which would otherwise print the raw bytes of the struct.
void PrintTo(const TrackCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds a parameter to the shared fixture, so the parameterised rows get the same window, clock and
// library as the other tests.
class AlbumTrackRows : public VRLiPodLibraryScreensTest, public ::testing::WithParamInterface<TrackCase>
{
};

TEST_P(AlbumTrackRows, RowShowsTrackNumberTitleAndDuration)
{
    const TrackCase& c = GetParam();
    auto item = itemTitled(c.title);
    ASSERT_NE(item, nullptr);
    // The album is found by searching each collection for the song's persistent ID, so a case does
    // not need to name its album.
    std::vector<VRLMediaList::Collection> albums = MPMediaQuery::albumsQuery().collections();
    VRLMediaList::Collection album;
    for (const auto& a : albums)
        for (const auto& i : a->items())
            if (i->persistentID() == item->persistentID())
                album = a;
    ASSERT_NE(album, nullptr);
    // Just one album is passed in, so its tracks are in section 0 and the row search below need
    // not look further.
    auto screen = VRLiPodLibraryArtistsAlbumsViewController::initWithAlbums({album});
    show(screen);
    NSInteger row = -1;
    for (NSInteger r = 0; r < screen->tableView()->numberOfRowsInSection(0); ++r)
        if (screen->data().retrieveItem(0, r)->persistentID() == item->persistentID())
            row = r;
    ASSERT_GE(row, 0);
    auto cell = cellAt<VRLAlbumSongTableViewCell>(*screen, NSIndexPath(0, row));
    EXPECT_EQ(cell->songTitleLabel()->text(), c.title);
    EXPECT_EQ(cell->trackNumberLabel()->text(), c.trackNumber);
    EXPECT_EQ(cell->durationLabel()->text(), c.duration);
    // The format is filled in by a background look-up, so unlike the three texts above it has to
    // be waited for.
    ASSERT_TRUE(pumpUntil([&] { return cell->formatLabel()->text() == MPMediaItemNelto::format(*item); }));
}

// "RoundedUp" is a song of 59.4 seconds. Rounding to the nearest second would give 0:59, so the
// expected 1:00 shows that a started second counts as a full one.
INSTANTIATE_TEST_SUITE_P(Tracks, AlbumTrackRows,
                         ::testing::Values(TrackCase{"HalfMinute", "Angie", "1", "0:30"},
                                           TrackCase{"RoundedUp", "(Live) Bitch", "2", "1:00"},
                                           TrackCase{"NoTrackNumber", "9 to 5", "", "0:01"}),
                         testsupport::byName);

TEST_F(VRLiPodLibraryScreensTest, AlbumTracksHeaderRendersArtworkTextsAndLineAndDimmedRowsFade)
{
    // Protects the second track of the album and leaves the first playable, so one list provides
    // both kinds of row.
    describe([](MediaItemRecord& r) { r.protectedAsset = r.title == std::optional<std::string>("(Live) Bitch"); });
    auto albums = VRLiPodLibraryArtistsData::collectAlbumsByAlbumArtist(std::string("The Rolling Band"));
    ASSERT_EQ(albums.size(), 1u);
    auto screen = VRLiPodLibraryArtistsAlbumsViewController::initWithAlbums(albums);
    show(screen);
    UITableView* table = screen->tableView();
    EXPECT_EQ(screen->heightForHeaderInSection(table, 0), 96);
    EXPECT_EQ(table->rowHeight(), 36);

    const std::shared_ptr<UIView> header = screen->viewForHeaderInSection(table, 0);
    ASSERT_NE(header, nullptr);
    // Gathers the label texts in subview order and skips other views such as the artwork. The
    // comparison below therefore also fixes the order in which the header adds its labels.
    std::vector<std::string> texts;
    for (const auto& sub : header->subviews())
        if (auto* label = dynamic_cast<UILabel*>(sub.get()))
            texts.push_back(label->text());
    // 30 + 59.4 seconds: one minute; the count comes from the library, the minutes from the listed tracks.
    EXPECT_EQ(texts, (std::vector<std::string>{"Sticky", "2 songs, 1 min", "1973"}));

    const double scale = 2;
    // The header is rendered by itself, so the probe points are in its own coordinates: y = 48 is
    // halfway down its 96 points, and x = 96 is where the text area is probed.
    const juce::Image image = ViewSnapshot::render(*header, scale);
    const juce::Colour art = ViewSnapshot::pixelAt(image, scale, {48, 48});
    EXPECT_TRUE(art.getRed() > 200 && art.getGreen() < 60 && art.getBlue() < 60) << "the album's red cover";
    EXPECT_TRUE(nearColour(ViewSnapshot::pixelAt(image, scale, {360, 80}),
                           colourAt(VRLBrowserTheme::tableViewHeaderBackgroundColor())))
        << "header background right of the texts";
    // The brightness threshold shows that light text is present in this area without depending on
    // the font or on exact glyph positions.
    EXPECT_GT(brightestIn(image, scale, CGRectMake(96, 8, 120, 24)), 150) << "the title is drawn";

    // The protected track is dimmed: its title is drawn with 0.6 of the ink it has once the row is playable.
    auto playable = cellAt<VRLAlbumSongTableViewCell>(*screen, NSIndexPath(0, 0));
    auto dimmed = cellAt<VRLAlbumSongTableViewCell>(*screen, NSIndexPath(0, 1));
    EXPECT_TRUE(playable->playable());
    ASSERT_FALSE(dimmed->playable());
    // The row is rendered over the screen's opaque background, as the table shows it.
    auto backdrop = UIView::create(CGRectMake(0, 0, 375, 36));
    // The backdrop has to be opaque: the ink is measured as brightness above this colour, and a
    // faded title shows what lies behind it.
    backdrop->setBackgroundColor(VRLBrowserTheme::backgroundColor());
    // Gives the row the backdrop's full 375 x 36 points, so its labels are laid out as they would
    // be in the table.
    dimmed->setFrame(backdrop->bounds());
    backdrop->addSubview(dimmed);
    backdrop->layoutIfNeeded();
    // Measures the title after the fade has finished. The label's frame is converted to the
    // backdrop's coordinates because the backdrop is what gets rendered, and the same colour
    // serves as the zero level.
    const auto titleInk = [&] {
        settle(); // the dimming is animated
        const CGRect frame =
            dimmed->songTitleLabel()->convertRectToView(dimmed->songTitleLabel()->bounds(), backdrop.get());
        return inkIn(ViewSnapshot::render(*backdrop, scale), scale, frame,
                     colourAt(VRLBrowserTheme::backgroundColor()));
    };
    // Taken before the row is made playable. The same cell is measured twice, so the two readings
    // have the same glyphs at the same place and differ by the fade.
    const double faint = titleInk();
    dimmed->setPlayable(true);
    const double bright = titleInk();
    // Without this check, a title that was not drawn at all would give no useful ratio below.
    ASSERT_GT(bright, 0) << "the title is drawn";
    // Drawn at 0.6 alpha: clearly fainter, still readable (anti-aliased edges keep the ratio above 0.6).
    EXPECT_LT(faint, 0.8 * bright);
    EXPECT_GT(faint, 0.4 * bright);
}

TEST_F(VRLiPodLibraryScreensTest, AlbumTrackTapHandsEveryTrackOfEveryAlbumAndMarksWhateverListStartedIt)
{
    VRLHost& host = rig.up();
    std::vector<VRLMediaList::Collection> albums;
    // The order of the artists decides the sections: the album of "Miles Ahead" becomes section 0
    // and "Sticky" becomes section 1.
    for (const char* artist : {"Miles Ahead", "The Rolling Band"})
        for (const auto& a : VRLiPodLibraryArtistsData::collectAlbumsByAlbumArtist(std::string(artist)))
            albums.push_back(a);
    ASSERT_EQ(albums.size(), 2u);
    auto screen = VRLiPodLibraryArtistsAlbumsViewController::initWithAlbums(albums);
    show(screen);
    // Starting from the second album is deliberate for the checks below: the current song comes
    // from section 1, while the list given to the host must still begin with section 0.
    tap(*screen, NSIndexPath(1, 0)); // the first track of the second album
    const VRLSongIdentifier current = host.getCurrentSongIdentifier();
    EXPECT_EQ(current.playlistInfo.songListType, VRLSongListTypeAlbum);
    EXPECT_EQ(current.songID, screen->data().retrieveItem(1, 0)->persistentID());
    // Two tracks from each album make four, so tapping a track loads the whole screen and not just
    // its own album.
    ASSERT_EQ(host.getSongList().size(), 4u);
    EXPECT_EQ(host.getSongList()[0].songID, screen->data().retrieveItem(0, 0)->persistentID()) << "first album first";

    keepPlayingTheCurrentSong(host);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    const auto cell = visibleCellAt<VRLAlbumSongTableViewCell>(*screen, NSIndexPath(1, 0));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return cell->nowPlaying(); }));
    EXPECT_FALSE(visibleCellAt<VRLAlbumSongTableViewCell>(*screen, NSIndexPath(1, 1))->nowPlaying());
}

// ---- Albums and compilations ----

TEST_F(VRLiPodLibraryScreensTest, AlbumsPageRowsAndATapOpenTheAlbumTitledWithItsAlbumArtist)
{
    auto screen = VRLiPodLibraryAlbumsViewController::create(englishHeads());
    show(screen);
    UITableView* table = screen->tableView();
    // Keeps both the path and the filled cell under the album title, so that the texts can be
    // checked first and the path used for the tap later.
    std::map<std::string, std::pair<NSIndexPath, std::shared_ptr<VRLAlbumTableViewCell>>> rows;
    for (NSInteger s = 0; s < table->numberOfSections(); ++s)
        for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r) {
            auto cell = cellAt<VRLAlbumTableViewCell>(*screen, NSIndexPath(s, r));
            rows[cell->albumTitleLabel()->text()] = {NSIndexPath(s, r), cell};
        }
    // The titles are confirmed before they are used with operator[], which would silently insert
    // an entry with a null cell for a missing one.
    ASSERT_TRUE(rows.count("Sticky") && rows.count("Hits Vol") && rows.count("The Suites"));
    EXPECT_EQ(rows["Sticky"].second->albumArtistLabel()->text(), "The Rolling Band");
    EXPECT_EQ(rows["Sticky"].second->descriptionLabel()->text(), "2 songs, 1 min");
    EXPECT_EQ(rows["Hits Vol"].second->albumArtistLabel()->text(), "Various Artists");
    EXPECT_EQ(screen->titleForHeaderInSection(table, rows["The Suites"].first.section()), "S") << "article trimmed";

    // The path was recorded while the rows were collected and is still valid, since the library
    // has not changed since then.
    tap(*screen, rows["Sticky"].first);
    auto* tracks = top<VRLiPodLibraryArtistsAlbumsViewController>();
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->title(), "The Rolling Band") << "titled with the album artist";
    EXPECT_EQ(tracks->tableView()->numberOfRowsInSection(0), 2);
}

TEST_F(VRLiPodLibraryScreensTest, AlbumRowIsMarkedOnlyForASongStartedFromAnAlbumList)
{
    VRLHost& host = rig.up();
    auto screen = VRLiPodLibraryAlbumsViewController::create(englishHeads());
    show(screen);
    UITableView* table = screen->tableView();
    // The row is looked up in the screen's data instead of by cell text, so no extra cells are
    // filled before the displayed one is fetched.
    std::optional<NSIndexPath> sticky;
    for (NSInteger s = 0; s < table->numberOfSections(); ++s)
        for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r)
            if (screen->data().rowAt(s, r)->albumTitle == "Sticky")
                sticky = NSIndexPath(s, r);
    ASSERT_TRUE(sticky.has_value());
    const auto cell = visibleCellAt<VRLAlbumTableViewCell>(*screen, *sticky);
    ASSERT_NE(cell, nullptr);

    // From the songs list: no album row is marked, while the song plays.
    keepPlayingTheCurrentSong(host);
    const VRLSongInfo fromSongs = VRLMediaList::songEntry(itemTitled("Angie"), VRLSongListTypeSongs);
    // Calls the importer directly with a list of one entry, which stands for a song started from
    // the songs list without opening that screen.
    ASSERT_TRUE(VRLiPodLibraryImporter::import(fromSongs, {fromSongs}));
    host.setPlayerStatus(VRLPlayerStatus::Play);
    // A missing mark can't be waited for, so the test allows time for one to appear. The status
    // check that follows confirms that the song was still playing, without which the missing mark
    // would prove nothing.
    pump(0.1);
    EXPECT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_FALSE(cell->nowPlaying());

    tap(*screen, *sticky);
    auto* tracks = top<VRLiPodLibraryArtistsAlbumsViewController>();
    ASSERT_NE(tracks, nullptr);
    // Starting a track here gives the current song the album list type, which is the difference
    // from the first part of the test.
    tap(*tracks, NSIndexPath(0, 0));
    host.setPlayerStatus(VRLPlayerStatus::Play);
    // Popping without animation needs no clock step. The layout pass after it brings the album
    // rows back on display.
    nav->popViewControllerAnimated(false);
    window->layoutIfNeeded();
    ASSERT_TRUE(pumpUntil([&] { return cell->nowPlaying(); })) << "re-marked when the list shows again";
    host.setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(pumpUntil([&] { return !cell->nowPlaying(); }));
}

TEST_F(VRLiPodLibraryScreensTest, CompilationsLoadOnAppearanceDropOnDisappearanceAndOpenTheCompilationItself)
{
    auto screen = VRLiPodLibraryCompilationsViewController::create(englishHeads());
    // The data is filled on appearance and not in create(), so a screen that has never been shown
    // holds no sections.
    EXPECT_EQ(screen->data().numberOfSections(), 0) << "nothing before the first appearance";
    show(screen);
    UITableView* table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(screen->options().modeSwipe, VRLLibraryListViewController::ModeSwipe::None);
    auto cell = cellAt<VRLAlbumTableViewCell>(*screen, NSIndexPath(0, 0));
    EXPECT_EQ(cell->albumTitleLabel()->text(), "Hits Vol");
    EXPECT_EQ(cell->albumArtistLabel()->text(), "Various Artists");
    // No minutes follow the count here, in contrast to "2 songs, 1 min" for "Sticky".
    EXPECT_EQ(cell->descriptionLabel()->text(), "2 songs");

    tap(*screen, NSIndexPath(0, 0));
    auto* tracks = top<VRLiPodLibraryArtistsAlbumsViewController>();
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->title(), "Hits Vol") << "titled with the album title";
    EXPECT_EQ(tracks->tableView()->numberOfSections(), 1);
    // The tap has pushed the track screen and finished the transition, so the list has disappeared
    // by now and has let go of its data.
    EXPECT_EQ(screen->data().numberOfSections(), 0) << "dropped while covered";

    // The library is changed while the list is covered, and libraryDidChange() is not called. The
    // new count can therefore come only from the query made when the list appears again.
    describe([](MediaItemRecord& r) { r.cloudItem = r.title == std::optional<std::string>("Alpha"); });
    nav->popViewControllerAnimated(false);
    window->layoutIfNeeded();
    ASSERT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(cellAt<VRLAlbumTableViewCell>(*screen, NSIndexPath(0, 0))->descriptionLabel()->text(), "1 song")
        << "queried again on return";
}

// ---- Genres and composers ----

TEST_F(VRLiPodLibraryScreensTest, GenresRowsShowCountsMinutesAndTheMostPlayedSongsArtwork)
{
    // Raises the play count of "Angie" before the screen is shown, so that the choice of artwork
    // for its genre is not left to a tie.
    describe([](MediaItemRecord& r) {
        if (r.title == std::optional<std::string>("Angie"))
            r.playCount = 9;
    });
    auto screen = VRLiPodLibraryGenresViewController::create(englishHeads());
    EXPECT_EQ(screen->data().numberOfSections(), 0);
    show(screen);
    UITableView* table = screen->tableView();
    // The heads are in alphabetical order with "#" at the end, and letters without a genre get no
    // section.
    EXPECT_EQ(heads(*screen), (std::vector<std::string>{"C", "J", "P", "R", "#"}));
    std::map<std::string, std::shared_ptr<VRLArtistTableViewCell>> rows;
    for (NSInteger s = 0; s < table->numberOfSections(); ++s)
        for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r) {
            auto cell = cellAt<VRLArtistTableViewCell>(*screen, NSIndexPath(s, r));
            rows[cell->artistLabel()->text()] = cell;
        }
    // Confirms that the entries exist before operator[] is used on the map, as an absent genre
    // would otherwise yield a null cell.
    ASSERT_TRUE(rows.count("Rock") && rows.count("Jazz") && rows.count("80s") && rows.count(""));
    EXPECT_EQ(rows["Rock"]->descriptionLabel()->text(), "2 songs, 1 min");
    EXPECT_EQ(rows["Jazz"]->descriptionLabel()->text(), "2 songs");
    EXPECT_EQ(rows[""]->descriptionLabel()->text(), "1 song");
    const juce::Colour rock = centreOfView(*rows["Rock"]->artwork());
    EXPECT_TRUE(rock.getRed() > 200 && rock.getGreen() < 60) << "Angie, played most, has the red cover";
}

TEST_F(VRLiPodLibraryScreensTest, GenresListRendersHeadsAndArtworkWhereTheLayoutPutsThem)
{
    describe([](MediaItemRecord& r) {
        if (r.title == std::optional<std::string>("Angie"))
            r.playCount = 3;
    });
    auto screen = VRLiPodLibraryGenresViewController::create(englishHeads());
    show(screen);
    UITableView* table = screen->tableView();
    // The fixed path below depends on this count: with the heads C, J, P, R and #, the section for
    // R has index 3.
    ASSERT_EQ(table->numberOfSections(), 5);
    const NSIndexPath rock(3, 0);
    const double scale = 2;
    const juce::Image image = ViewSnapshot::render(*screen->view(), scale);

    // The table gives the rectangle in its own coordinates. The image was rendered from the
    // screen's view, so the rectangle is converted before a pixel is picked from it.
    const CGRect header = table->convertRectToView(table->rectForHeaderInSection(0), screen->view().get());
    EXPECT_TRUE(nearColour(ViewSnapshot::pixelAt(image, scale, {300, CGRectGetMidY(header)}),
                           colourAt(VRLBrowserTheme::tableViewHeaderBackgroundColor())))
        << "the first section's header";
    // The small area at the left edge of the header should contain the light strokes of the
    // letter. The band's background alone stays below the threshold.
    EXPECT_GT(brightestIn(image, scale, CGRectMake(8, header.origin.y + 2, 30, 18)), 150) << "its head C";

    auto cell = visibleCellAt<VRLArtistTableViewCell>(*screen, rock);
    ASSERT_NE(cell, nullptr);
    // Taking the artwork's frame from the displayed cell ties the probe to the actual layout, so
    // the check still holds if the artwork is moved or resized.
    const CGRect art = cell->artwork()->convertRectToView(cell->artwork()->bounds(), screen->view().get());
    const juce::Colour centre = ViewSnapshot::pixelAt(image, scale, {CGRectGetMidX(art), CGRectGetMidY(art)});
    EXPECT_TRUE(centre.getRed() > 200 && centre.getGreen() < 60 && centre.getBlue() < 60)
        << "Rock's row shows the red cover at its artwork frame";
    const CGRect row = table->convertRectToView(table->rectForRowAtIndexPath(rock), screen->view().get());
    // The probe at x = 360 is near the right edge of the row, away from the artwork and the texts,
    // where the background has to show through.
    EXPECT_TRUE(nearColour(ViewSnapshot::pixelAt(image, scale, {360, CGRectGetMidY(row)}),
                           colourAt(VRLBrowserTheme::backgroundColor())))
        << "the row's clear background over the screen's";
}

TEST_F(VRLiPodLibraryScreensTest, TappingAGenreOpensItsAlbumsAndTheUnnamedGenreOnlyAlbumsWithoutAGenre)
{
    auto screen = VRLiPodLibraryGenresViewController::create(englishHeads());
    show(screen);
    UITableView* table = screen->tableView();
    std::map<std::string, NSIndexPath> rows;
    for (NSInteger s = 0; s < table->numberOfSections(); ++s)
        for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r)
            rows[screen->data().rowAt(s, r)->name] = NSIndexPath(s, r);

    // Lists the album titles in section and row order, so the expectations below cover the exact
    // set of albums and not just the presence of one.
    const auto albumTitles = [](VRLiPodLibraryAlbumsViewController& albums) {
        std::vector<std::string> titles;
        for (NSInteger s = 0; s < albums.tableView()->numberOfSections(); ++s)
            for (NSInteger r = 0; r < albums.tableView()->numberOfRowsInSection(s); ++r)
                titles.push_back(albums.data().rowAt(s, r)->albumTitle);
        return titles;
    };

    // Uses at() so that a missing genre throws and fails the test instead of tapping a default
    // path.
    tap(*screen, rows.at("Jazz"));
    auto* jazz = top<VRLiPodLibraryAlbumsViewController>();
    ASSERT_NE(jazz, nullptr);
    EXPECT_EQ(jazz->title(), "Jazz");
    EXPECT_EQ(albumTitles(*jazz), std::vector<std::string>{"Blue Notes"});
    EXPECT_FALSE(nav->isNavigationBarHidden());
    // The first album list has to be popped before the next genre is tapped; otherwise the second
    // list would be pushed on top of the first.
    nav->popViewControllerAnimated(false);
    window->layoutIfNeeded();

    tap(*screen, rows.at(""));
    auto* unnamed = top<VRLiPodLibraryAlbumsViewController>();
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->title(), "");
    EXPECT_EQ(albumTitles(*unnamed), std::vector<std::string>{"Unknown Album"})
        << "only the album of the song without a genre, not every album";
}

TEST_F(VRLiPodLibraryScreensTest, ComposersFileBySortNameAndOpenTheComposersAlbums)
{
    auto screen = VRLiPodLibraryComposersViewController::create(englishHeads());
    show(screen);
    UITableView* table = screen->tableView();
    EXPECT_EQ(screen->options().reuseIdentifier, "iPML-ComposerCell");
    std::map<std::string, NSIndexPath> rows;
    for (NSInteger s = 0; s < table->numberOfSections(); ++s)
        for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r)
            rows[cellAt<VRLArtistTableViewCell>(*screen, NSIndexPath(s, r))->artistLabel()->text()] = NSIndexPath(s, r);
    ASSERT_TRUE(rows.count("Johann Sebastian Bach") && rows.count("The Who"));
    // The composer is filed by the sort name, so the row goes under B although the displayed name
    // begins with J.
    EXPECT_EQ(screen->titleForHeaderInSection(table, rows["Johann Sebastian Bach"].section()), "B");
    EXPECT_EQ(screen->titleForHeaderInSection(table, rows["The Who"].section()), "T") << "no article trimmed";

    tap(*screen, rows["Johann Sebastian Bach"]);
    auto* albums = top<VRLiPodLibraryAlbumsViewController>();
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(albums->title(), "Johann Sebastian Bach");
    ASSERT_EQ(albums->tableView()->numberOfSections(), 1);
    ASSERT_EQ(albums->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(albums->data().rowAt(0, 0)->albumTitle, "The Suites");
    tap(*albums, NSIndexPath(0, 0));
    auto* tracks = top<VRLiPodLibraryArtistsAlbumsViewController>();
    ASSERT_NE(tracks, nullptr);
    // The restriction to one composer has to survive two steps: from the composer to the album
    // list, and from there to the tracks. An album opened without it would also list songs by
    // others.
    EXPECT_EQ(tracks->tableView()->numberOfRowsInSection(0), 1) << "only that composer's song of the album";
}

// ---- In the media-library browser ----

TEST_F(VRLiPodLibraryScreensTest, BrowserPagesAreTheMediaScreensAndFollowLibraryChanges)
{
    rig.up();
    // Stored before the browser is made, because the browser reads it to choose the page it opens
    // on. Page 2 is the songs page.
    VRLSettingController::getInstance()->setSongListSortType(2);
    auto browser = VRLiPodLibraryPages::makeBrowser();
    window->setRootViewController(browser);
    window->layoutIfNeeded();
    settle();
    // Gives the root screen of a page, or null if the page has no navigation controller or an
    // empty stack. The pointer is not owning; the page's controller keeps the screen alive.
    const auto pageRoot = [&](NSInteger page) -> UIViewController* {
        const auto pageNav = browser->pageNavigationController(page);
        return pageNav == nullptr || pageNav->viewControllers().empty() ? nullptr
                                                                        : pageNav->viewControllers().front().get();
    };
    auto* songs = dynamic_cast<VRLiPodLibrarySongsViewController*>(pageRoot(2));
    ASSERT_NE(songs, nullptr) << "the stored page opens on the songs";
    EXPECT_EQ(songs->totalSongsLabel()->text(), "10 Songs");

    // Each of these pages is visited once before its root screen is read below.
    browser->setPage(0);
    browser->setPage(1);
    browser->setPage(3);
    EXPECT_NE(dynamic_cast<VRLiPodLibraryPlaylistsViewController*>(pageRoot(0)), nullptr);
    auto* artists = dynamic_cast<VRLiPodLibraryArtistsViewController*>(pageRoot(1));
    ASSERT_NE(artists, nullptr);
    auto* albums = dynamic_cast<VRLiPodLibraryAlbumsViewController*>(pageRoot(3));
    ASSERT_NE(albums, nullptr);
    // Searches for the album again on every call, because a library change rebuilds the rows and
    // may move it. If the album is gone the result is "-", which matches no expected text.
    const auto hitsDescription = [&]() -> std::string {
        for (NSInteger sec = 0; sec < albums->tableView()->numberOfSections(); ++sec)
            for (NSInteger r = 0; r < albums->tableView()->numberOfRowsInSection(sec); ++r)
                if (albums->data().rowAt(sec, r)->albumTitle == "Hits Vol")
                    return cellAt<VRLAlbumTableViewCell>(*albums, NSIndexPath(sec, r))->descriptionLabel()->text();
        return "-";
    };
    EXPECT_EQ(hitsDescription(), "2 songs");

    // Beta goes to the cloud: every page reads the library again.
    describe([](MediaItemRecord& r) { r.cloudItem = r.title == std::optional<std::string>("Beta"); });
    // The test informs the browser alone. The checks that follow show that it passes the change on
    // to the pages, including those not currently selected.
    browser->mediaLibraryChanged();
    EXPECT_EQ(songs->totalSongsLabel()->text(), "9 Songs");
    EXPECT_EQ(hitsDescription(), "1 song");
    EXPECT_FALSE(songRow(*songs, "Beta").has_value());

    browser->setPage(4);
    auto* more = dynamic_cast<VRLiPodLibraryMoreViewController*>(pageRoot(4));
    ASSERT_NE(more, nullptr);
    // The expected order of the rows on the More page. The index is also used below to select the
    // class that each row should open.
    const std::vector<std::pair<NSInteger, std::string>> rows = {{0, "Genres"}, {1, "Compilations"}, {2, "Composers"}};
    for (const auto& [row, title] : rows) {
        more->didSelectRowAtIndexPath(more->tableView(), {0, row});
        settle();
        const auto pageNav = browser->pageNavigationController(4);
        ASSERT_EQ(pageNav->viewControllers().size(), 2u) << title;
        UIViewController* list = pageNav->topViewController();
        EXPECT_EQ(list->title(), title);
        const bool rightScreen = row == 0   ? dynamic_cast<VRLiPodLibraryGenresViewController*>(list) != nullptr
                                 : row == 1 ? dynamic_cast<VRLiPodLibraryCompilationsViewController*>(list) != nullptr
                                            : dynamic_cast<VRLiPodLibraryComposersViewController*>(list) != nullptr;
        EXPECT_TRUE(rightScreen) << title;
        EXPECT_GT(static_cast<VRLLibraryListViewController*>(list)->tableView()->numberOfSections(), 0) << title;
        // Apart from being checked, this returns the page to its root, so the next turn of the
        // loop again starts from the More rows and finds two controllers after its push.
        browser->mediaLibraryChanged();
        EXPECT_EQ(pageNav->viewControllers().size(), 1u) << "a library change returns to the More rows";
    }
}

TEST_F(VRLiPodLibraryScreensTest, TheUnnamedComposerOpensOnlyAlbumsWithSongsWithoutAComposer)
{
    auto screen = VRLiPodLibraryComposersViewController::create(englishHeads());
    show(screen);
    UITableView* table = screen->tableView();
    std::optional<NSIndexPath> unnamed;
    for (NSInteger s = 0; s < table->numberOfSections(); ++s)
        for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r)
            if (screen->data().rowAt(s, r)->name.empty())
                unnamed = NSIndexPath(s, r);
    ASSERT_TRUE(unnamed.has_value());
    // A name without a first letter is filed with the digits and other signs under "#".
    EXPECT_EQ(screen->titleForHeaderInSection(table, unnamed->section()), "#");
    tap(*screen, *unnamed);
    auto* albums = top<VRLiPodLibraryAlbumsViewController>();
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(albums->title(), "");
    // A set is enough here, since the test is about which albums are listed and not about their
    // order.
    std::set<std::string> titles;
    for (NSInteger s = 0; s < albums->tableView()->numberOfSections(); ++s)
        for (NSInteger r = 0; r < albums->tableView()->numberOfRowsInSection(s); ++r)
            titles.insert(albums->data().rowAt(s, r)->albumTitle);
    // Every song of "Sticky" and "The Suites" has a composer; "Hits Vol" has none, "Blue Notes" one song without.
    EXPECT_EQ(titles, (std::set<std::string>{"Blue Notes", "Hits Vol", "Unknown Album"}));
}

TEST_F(VRLiPodLibraryScreensTest, CompilationRowIsMarkedWhileASongOfItPlaysFromItsTrackScreen)
{
    VRLHost& host = rig.up();
    auto screen = VRLiPodLibraryCompilationsViewController::create(englishHeads());
    show(screen);
    const auto cell = visibleCellAt<VRLAlbumTableViewCell>(*screen, NSIndexPath(0, 0));
    ASSERT_NE(cell, nullptr);
    tap(*screen, NSIndexPath(0, 0));
    auto* tracks = top<VRLiPodLibraryArtistsAlbumsViewController>();
    ASSERT_NE(tracks, nullptr);
    // Taps the second track, so the mark is shown to depend on the compilation and not on its
    // first song.
    tap(*tracks, NSIndexPath(0, 1));
    keepPlayingTheCurrentSong(host);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    nav->popViewControllerAnimated(false);
    window->layoutIfNeeded();
    // The cell is fetched again after the return: the list dropped its data while it was covered,
    // so the row on display need not be the same cell object as before.
    const auto shown = visibleCellAt<VRLAlbumTableViewCell>(*screen, NSIndexPath(0, 0));
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return shown->nowPlaying(); }));
    host.setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(pumpUntil([&] { return !shown->nowPlaying(); }));

    // The same song started from the songs list marks no compilation, while it plays.
    const VRLSongInfo fromSongs = VRLMediaList::songEntry(itemTitled("Beta"), VRLSongListTypeSongs);
    // This replaces the list loaded from the track screen. The song belongs to the same
    // compilation, so the type of list it was started from is what keeps the row unmarked.
    ASSERT_TRUE(VRLiPodLibraryImporter::import(fromSongs, {fromSongs}));
    host.setPlayerStatus(VRLPlayerStatus::Play);
    // Gives a wrong mark time to appear; the status check then confirms that the song is still
    // playing.
    pump(0.1);
    EXPECT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_FALSE(shown->nowPlaying());
}

TEST_F(VRLiPodLibraryScreensTest, PlaylistsPageNotYetShownFollowsALibraryChange)
{
    // Made over a library without playlists, as a page made before the Music folder was first indexed is.
    auto emptied = std::make_shared<MediaLibraryContents>(*indexed);
    // The playlists are removed from a copy, so the indexed contents stay intact and can be put
    // back below.
    emptied->playlists.clear();
    library->setContents(emptied);
    auto screen = VRLiPodLibraryPlaylistsViewController::create();
    ASSERT_EQ(screen->data().playlists().size(), 0u);
    library->setContents(indexed);
    // The view has not been loaded at this point, so the update has to reach the data without
    // going through a table on display.
    screen->libraryDidChange();
    EXPECT_EQ(screen->data().playlists().size(), 2u) << "read again before the page is first shown";
    show(screen);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    // The opposite direction, now with the page on display: the table itself has to follow, down
    // to no rows.
    library->setContents(emptied);
    screen->libraryDidChange();
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
}

} // namespace

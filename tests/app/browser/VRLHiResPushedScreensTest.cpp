// The album and artist screens that the hi-res browser's grouped lists push, through the user's own deletes and
// the library's change notices that follow them (Documents watched as the application watches it, the real host
// on the paced capture route): an album's header follows each delete at once, the screen stays through the
// notice while it still has a song, and the stack goes back to its root once the screen's songs are all gone.
#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLHiResAlbumTracksViewController.h"
#include "app/browser/VRLHiResAlbumsViewController.h"
#include "app/browser/VRLHiResArtistsViewController.h"
#include "app/browser/VRLHiResMoreViewController.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

#include "tests/app/browser/HiResBrowserFixture.h"
#include "tests/app/browser/SwipeTouches.h"
#include "tests/app/host/HostTestSupport.h"
#include "tests/support/AiffWriter.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

namespace
{

using platform::ui::AnimationClock;

struct TrioTrack {
    std::string path;
    std::string title;
    double seconds;
};

// 130 s in all: "3 songs, 2 min"; without the last, 60 s: "2 songs, 1 min".
const std::vector<TrioTrack> kTrio = {
    {"Trio/1.aiff", "One", 20.0}, {"Trio/2.aiff", "Two", 40.0}, {"Trio/3.aiff", "Three", 70.0}};

/// A 16-bit mono AIFF file of silence at 8 kHz, of the length, with an ID3v2.3 tag of the text frames.
void writeTaggedAiff(const std::filesystem::path& path, double seconds,
                     const std::vector<std::pair<std::string, std::string>>& frames)
{
    std::filesystem::create_directories(path.parent_path());
    testsupport::AiffComm comm;
    comm.channels = 1;
    comm.sampleRate = 8000.0;
    comm.frames = static_cast<uint32_t>(8000.0 * seconds);
    testsupport::Id3v23Builder tag;
    for (const auto& [id, text] : frames)
        tag.text(id, text);
    testsupport::IffWriter writer("AIFF");
    writer.chunk("COMM", testsupport::makeCommChunkData(comm));
    writer.chunk("SSND", testsupport::makeSsndChunkData(testsupport::Bytes(comm.frames * 2, 0)));
    writer.chunk("ID3 ", tag.bytes());
    ASSERT_TRUE(writer.write(path));
}

/// The texts of a header's lines, top to bottom.
std::vector<std::string> linesOf(UIView* header)
{
    std::vector<std::string> lines;
    if (header != nullptr)
        for (const auto& view : header->subviews())
            if (const auto* label = dynamic_cast<UILabel*>(view.get()))
                lines.push_back(label->text());
    return lines;
}

class PushedScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 100.0);
        platform::UserDefaults::resetStandardForTesting();
        // "Trio" (by Band) is reached from every grouped list: its genre, composer, compilation flag, format (AIFF)
        // and rate (8 kHz) are its own. Band's other album, "Solo", is one WAV song at another rate.
        const std::filesystem::path d = sandbox.documents();
        for (size_t i = 0; i < kTrio.size(); ++i)
            ASSERT_NO_FATAL_FAILURE(writeTaggedAiff(d / kTrio[i].path, kTrio[i].seconds,
                                                    {{"TIT2", kTrio[i].title},
                                                     {"TALB", "Trio"},
                                                     {"TPE1", "Band"},
                                                     {"TPE2", "Band"},
                                                     {"TRCK", std::to_string(i + 1)},
                                                     {"TCON", "Jazz"},
                                                     {"TCOM", "Ravel"},
                                                     {"TCMP", "1"}}));
        browsertest::writeWav(d / "Solo/lone.wav", {{"INAM", "Lone"}, {"IPRD", "Solo"}, {"IART", "Band"}}, 44100);
        library.scan();
        rig.route.capture();
        rig.up();
        // The watch's first look posts a change notice of its own: it is let pass before the screens are made.
        notices = std::make_unique<hosttest::NotificationLog>(
            std::vector<std::string>{kDocumentsChanged, kDocumentsRefreshed, kUpdated});
        library.watch();
        ASSERT_NO_FATAL_FAILURE(awaitChangeNotice());
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        window.reset();
        nav.reset();
        // The notices of the watch's looks are delivered here, not in the next test.
        if (notices != nullptr) {
            EXPECT_TRUE(hosttest::pumpUntil([&] { return notices->count(kUpdated) >= looks(); }));
        }
        hosttest::pump(0.05);
        AnimationClock::shared().setManual(false);
    }

    void show(const std::shared_ptr<UIViewController>& root)
    {
        nav = UINavigationController::initWithRootViewController(root);
        window->setRootViewController(nav);
        window->layoutIfNeeded();
    }
    static void settle() { AnimationClock::shared().advance(UINavigationController::transitionDuration + 0.5); }

    /// Taps the row of a list whose main line reads text.
    void tapRow(const std::string& text)
    {
        auto* list = dynamic_cast<VRLLibraryListViewController*>(nav->topViewController());
        ASSERT_NE(list, nullptr) << "no list on top to find " << text;
        UITableView* table = list->tableView();
        for (NSInteger s = 0; s < table->numberOfSections(); ++s)
            for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r) {
                const auto cell = list->cellForRowAtIndexPath(table, {s, r});
                std::string main;
                if (auto* artist = dynamic_cast<VRLArtistTableViewCell*>(cell.get()))
                    main = artist->artistLabel()->text();
                else if (auto* album = dynamic_cast<VRLAlbumTableViewCell*>(cell.get()))
                    main = album->albumTitleLabel()->text();
                if (main == text) {
                    list->didSelectRowAtIndexPath(table, {s, r});
                    settle();
                    return;
                }
            }
        FAIL() << "no row reads " << text;
    }

    /// The album screen on top.
    VRLHiResAlbumTracksViewController* albumScreen() const
    {
        return dynamic_cast<VRLHiResAlbumTracksViewController*>(nav->topViewController());
    }
    /// The section of the album screen whose first song has the album title; -1 when none.
    static NSInteger sectionOf(VRLHiResAlbumTracksViewController& screen, const std::string& album)
    {
        for (NSInteger s = 0; s < screen.data().numberOfSections(); ++s)
            if (const SongPropertyPtr first = screen.data().headerSong(s);
                first != nullptr && first->albumTitle() == album)
                return s;
        return -1;
    }
    /// The lines of the header the table shows for a section (laid out first).
    std::vector<std::string> shownHeader(VRLHiResAlbumTracksViewController& screen, NSInteger section)
    {
        window->layoutIfNeeded();
        return linesOf(screen.tableView()->headerViewForSection(section));
    }

    /// Deletes the song of the title from the album screen on top as a person does: a drag to the left over its
    /// row, then a tap on the button that shows.
    void swipeDelete(const std::string& title)
    {
        VRLHiResAlbumTracksViewController* screen = albumScreen();
        ASSERT_NE(screen, nullptr);
        UITableView* table = screen->tableView();
        std::optional<NSIndexPath> path;
        for (NSInteger s = 0; s < screen->data().numberOfSections(); ++s)
            for (NSInteger r = 0; r < screen->data().numberOfRows(s); ++r)
                if (screen->data().retrieveSong(s, r)->title() == title)
                    path = NSIndexPath(s, r);
        ASSERT_TRUE(path.has_value()) << title << " is not shown";
        table->scrollToRowAtIndexPath(*path, UITableViewScrollPositionMiddle, false);
        window->layoutIfNeeded();
        const auto cell = table->cellForRowAtIndexPath(*path);
        ASSERT_NE(cell, nullptr);
        browsertest::swipeRowOpen(*window, cell->convertRectToView(cell->bounds(), nullptr), t);
        settle();
        ASSERT_EQ(table->indexPathForRevealedDeleteButton(), *path);
        UIButton* button = browsertest::revealedButton(*cell);
        ASSERT_NE(button, nullptr);
        looksBefore = looks();
        browsertest::tapCentre(*window, *button, t);
        settle();
    }

    /// The looks the watch has taken at Documents so far.
    int looks() const { return notices->count(kDocumentsChanged) + notices->count(kDocumentsRefreshed); }
    /// Waits for the library's change notice that follows the last delete: the watch has looked at Documents
    /// since, and the notice of every look has come (each look gives one). Then runs what the notices queued on the
    /// main queue (every screen handles one in a block queued there while it is posted).
    void awaitChangeNotice()
    {
        ASSERT_TRUE(hosttest::pumpUntil([&] { return looks() > looksBefore && notices->count(kUpdated) >= looks(); }))
            << "no change notice";
        looksBefore = looks();
        bool ran = false;
        dispatch::mainQueue().async([&ran] { ran = true; });
        ASSERT_TRUE(hosttest::pumpUntil([&] { return ran; }));
        settle();
    }
    bool fileExists(const std::string& relative) const
    {
        return std::filesystem::exists(sandbox.documents() / relative);
    }

    static constexpr const char* kUpdated = HighResolutionSongLibrary::songsUpdatedNotification;
    static constexpr const char* kDocumentsChanged = VRLDocumentsFileMonitor::documentsChangedNotification;
    static constexpr const char* kDocumentsRefreshed = VRLDocumentsFileMonitor::documentsRefreshedNotification;
    testsupport::XdgSandbox sandbox;
    browsertest::Library library;
    hosttest::HostRig rig;
    /// The watch's looks and the change notices, from the watch's start on.
    std::unique_ptr<hosttest::NotificationLog> notices;
    int looksBefore = 0;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> nav;
    double t = 10;
};

// ---- One album pushed from each grouped list ----

enum class Root { Albums, More };

struct PushCase {
    std::string name;
    Root root;
    NSInteger moreRow; ///< the More page's row that opens the list (More only)
    std::vector<std::string> taps;
    bool artistLine; ///< the header also shows the album artist (the formats variant)
};

void PrintTo(const PushCase& c, std::ostream* os)
{
    *os << c.name;
}

class PushedAlbumScreen : public PushedScreens, public ::testing::WithParamInterface<PushCase>
{
};

TEST_P(PushedAlbumScreen, StaysThroughTheChangeAfterADeleteWithItsHeaderFollowingAndGoesWhenItsAlbumIsGone)
{
    const PushCase& c = GetParam();
    std::shared_ptr<VRLHiResMoreViewController> more;
    std::shared_ptr<UIViewController> root;
    if (c.root == Root::Albums)
        root = std::make_shared<VRLHiResAlbumsViewController>(library.get(), false);
    else
        root = more = std::make_shared<VRLHiResMoreViewController>(library.get());
    show(root);
    if (more != nullptr) {
        more->didSelectRowAtIndexPath(more->tableView(), {0, c.moreRow});
        settle();
    }
    for (const std::string& text : c.taps)
        ASSERT_NO_FATAL_FAILURE(tapRow(text));
    VRLHiResAlbumTracksViewController* screen = albumScreen();
    ASSERT_NE(screen, nullptr);
    const size_t depth = nav->viewControllers().size();
    ASSERT_EQ(screen->data().numberOfSections(), 1);
    auto header = [&](const std::string& count) {
        return c.artistLine ? std::vector<std::string>{"Trio", "Band", count} : std::vector<std::string>{"Trio", count};
    };
    ASSERT_EQ(shownHeader(*screen, 0), header("3 songs, 2 min"));

    // The user deletes a song: its file goes, and the header counts what is left at once.
    ASSERT_NO_FATAL_FAILURE(swipeDelete("Three"));
    EXPECT_FALSE(fileExists(kTrio[2].path));
    EXPECT_TRUE(fileExists(kTrio[0].path));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(shownHeader(*screen, 0), header("2 songs, 1 min"));

    // The library's notice of the change leaves the screen where it is.
    ASSERT_NO_FATAL_FAILURE(awaitChangeNotice());
    ASSERT_EQ(nav->viewControllers().size(), depth) << "the screen closed under the user";
    ASSERT_EQ(albumScreen(), screen);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(shownHeader(*screen, 0), header("2 songs, 1 min"));

    // With its last songs deleted the album shows a bare header, and the notice takes the stack back to its root.
    ASSERT_NO_FATAL_FAILURE(swipeDelete("One"));
    ASSERT_NO_FATAL_FAILURE(swipeDelete("Two"));
    EXPECT_EQ(shownHeader(*screen, 0), std::vector<std::string>{}) << "background and line only";
    EXPECT_TRUE(hosttest::pumpUntil([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_EQ(nav->topViewController(), root.get());
    EXPECT_TRUE(fileExists("Solo/lone.wav"));
}

INSTANTIATE_TEST_SUITE_P(Lists, PushedAlbumScreen,
                         ::testing::Values(PushCase{"Albums", Root::Albums, 0, {"Trio"}, false},
                                           PushCase{"GenresAlbums", Root::More, 0, {"Jazz", "Trio"}, false},
                                           PushCase{"Compilations", Root::More, 1, {"Trio"}, false},
                                           PushCase{"Composers", Root::More, 2, {"Ravel"}, false},
                                           PushCase{"Formats", Root::More, 3, {"AIFF"}, true},
                                           PushCase{"SampleRates", Root::More, 4, {"8.0 kHz"}, true}),
                         testsupport::byName);

// ---- An artist's albums ----

TEST_F(PushedScreens, AnArtistScreenStaysWhileTheArtistHasASongAndGoesWithTheLast)
{
    auto artists = std::make_shared<VRLHiResArtistsViewController>(library.get(), false);
    show(artists);
    ASSERT_NO_FATAL_FAILURE(tapRow("BAND"));
    VRLHiResAlbumTracksViewController* screen = albumScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->data().numberOfSections(), 2);
    ASSERT_EQ(sectionOf(*screen, "Solo"), 0);
    ASSERT_EQ(sectionOf(*screen, "Trio"), 1);
    EXPECT_EQ(shownHeader(*screen, 0), (std::vector<std::string>{"Solo", "1 song"}));

    // One album loses its only song: its header is bare at once, the other's stays as it was; at the notice the
    // emptied album leaves the screen, which stays.
    ASSERT_NO_FATAL_FAILURE(swipeDelete("Lone"));
    EXPECT_FALSE(fileExists("Solo/lone.wav"));
    EXPECT_EQ(shownHeader(*screen, 0), std::vector<std::string>{});
    EXPECT_EQ(shownHeader(*screen, 1), (std::vector<std::string>{"Trio", "3 songs, 2 min"}));
    ASSERT_NO_FATAL_FAILURE(awaitChangeNotice());
    ASSERT_EQ(nav->viewControllers().size(), 2u) << "the artist still has songs";
    ASSERT_EQ(albumScreen(), screen);
    ASSERT_EQ(screen->data().numberOfSections(), 1);
    EXPECT_EQ(shownHeader(*screen, 0), (std::vector<std::string>{"Trio", "3 songs, 2 min"}));

    // A song of the other album.
    ASSERT_NO_FATAL_FAILURE(swipeDelete("Three"));
    EXPECT_EQ(shownHeader(*screen, 0), (std::vector<std::string>{"Trio", "2 songs, 1 min"}));
    ASSERT_NO_FATAL_FAILURE(awaitChangeNotice());
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(shownHeader(*screen, 0), (std::vector<std::string>{"Trio", "2 songs, 1 min"}));

    // The artist's last songs.
    ASSERT_NO_FATAL_FAILURE(swipeDelete("One"));
    ASSERT_NO_FATAL_FAILURE(swipeDelete("Two"));
    EXPECT_TRUE(hosttest::pumpUntil([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_EQ(nav->topViewController(), artists.get());
}

} // namespace

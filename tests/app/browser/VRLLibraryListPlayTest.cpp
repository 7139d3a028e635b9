// The list screens against the real host on the paced capture route, shown in a navigation controller: a tap on a
// row plays through the host (no restart from the same kind of list, the list replaced, "VRLHiResSongSelected"
// posted), the now-playing marks follow the play state only while the screen is visible (album rows only for an
// album started from an album list), and a rendered songs list, with and without the kana heads, shows its
// header, index bar and now-playing row.
#include "app/browser/VRLAlbumSongTableViewCell.h"
#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLHiResAlbumsViewController.h"
#include "app/browser/VRLHiResArtistsAlbumsViewController.h"
#include "app/browser/VRLHiResSongsViewController.h"
#include "app/browser/VRLSongTableViewCell.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include "tests/app/browser/HiResBrowserFixture.h"
#include "tests/app/browser/HostScreenSuite.h"
#include "tests/app/host/HostTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace hosttest;
using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

struct Track {
    std::string path;
    std::string title;
    double seconds;
};

// "Alpha" lasts long enough to be still playing while the marks are read.
const std::vector<Track> kTracks = {
    {"List/alpha.wav", "Alpha", 30.0}, {"List/bravo.wav", "Bravo", 0.3}, {"List/charlie.wav", "Charlie", 0.3},
    {"List/asahi.dsf", "あさひ", 0.0}, {"List/kaze.dsf", "かぜ", 0.0},   {"List/zulu.wav", "Zulu", 0.3},
};

class VRLLibraryListPlayTest : public browsertest::HostScreenSuite<VRLLibraryListPlayTest>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        // Kana titles travel in ID3 frames of DSF files; the rest are WAV tones of known lengths.
        for (const Track& t : kTracks)
            if (t.path.ends_with(".dsf"))
                browsertest::writeDsf(documents / t.path, {{"TIT2", t.title}, {"TALB", "Tones"}, {"TPE1", "Virelo"}});
            else
                browsertest::writeWav(documents / t.path, {{"INAM", t.title}, {"IPRD", "Tones"}, {"IART", "Virelo"}},
                                      8000, t.seconds);
    }

protected:
    static void settle() { AnimationClock::shared().advance(UINavigationController::transitionDuration + 0.05); }

    static NSIndexPath pathOf(VRLHiResSongsViewController& screen, const std::string& file)
    {
        for (NSInteger s = 0; s < screen.data().numberOfSections(); ++s)
            for (NSInteger r = 0; r < screen.data().numberOfRows(s); ++r)
                if (screen.data().retrieveSong(s, r)->filePath() == file)
                    return {s, r};
        ADD_FAILURE() << file << " is not listed";
        return {0, 0};
    }
    /// Window coordinates of a row's rectangle.
    static CGRect rowInWindow(UITableView& table, const NSIndexPath& path)
    {
        return table.convertRectToView(table.rectForRowAtIndexPath(path), nullptr);
    }
    /// A touch that goes down and up at the centre of a row.
    void tapRow(UITableView& table, const NSIndexPath& path)
    {
        const CGRect r = rowInWindow(table, path);
        const CGPoint centre{CGRectGetMidX(r), CGRectGetMidY(r)};
        window->sendTouchBegan(centre, now);
        window->sendTouchEnded(centre, now + 0.05);
        now += 1;
    }
    static SongArray albumOf(const std::vector<size_t>& tracks)
    {
        SongArray album;
        for (size_t i : tracks)
            album.push_back(library->get().queryOneSong(SongQuery::initWithFilePath(kTracks[i].path)));
        return album;
    }

    double now = 10;
};

TEST_F(VRLLibraryListPlayTest, ATapOnASongRowPlaysItWithTheWholeListAndAnnouncesIt)
{
    VRLHost& h = rig.up();
    pump();
    auto songs = std::make_shared<VRLHiResSongsViewController>(library->get(), false);
    show(songs);
    NotificationLog log({VRLHiResListDataBase::songSelectedNotification, VRLHost::curPlayTrackChangedNotification});
    const NSIndexPath bravo = pathOf(*songs, kTracks[1].path);
    tapRow(*songs->tableView(), bravo);
    EXPECT_EQ(log.count(VRLHiResListDataBase::songSelectedNotification), 1);
    EXPECT_EQ(h.getCurrentSongIdentifier().filePath, kTracks[1].path);
    EXPECT_EQ(h.getCurrentSongIdentifier().playlistInfo.songListType, VRLSongListTypeSongs);
    EXPECT_EQ(h.getSongList().size(), kTracks.size());
    EXPECT_FALSE(songs->tableView()->indexPathForSelectedRow().has_value()) << "the row is deselected";
    ASSERT_TRUE(pumpUntil([&] { return log.count(VRLHost::curPlayTrackChangedNotification) == 1; }));

    // The same song from the same kind of list is not restarted; the list is handed over and announced again.
    tapRow(*songs->tableView(), bravo);
    pump();
    EXPECT_EQ(log.count(VRLHost::curPlayTrackChangedNotification), 1);
    EXPECT_EQ(log.count(VRLHiResListDataBase::songSelectedNotification), 2);
}

TEST_F(VRLLibraryListPlayTest, AnAlbumTrackTapRestartsASongFromTheSongsListAsAnAlbumEntry)
{
    VRLHost& h = rig.up();
    pump();
    auto songs = std::make_shared<VRLHiResSongsViewController>(library->get(), false);
    show(songs);
    NotificationLog log({VRLHiResListDataBase::songSelectedNotification, VRLHost::curPlayTrackChangedNotification});
    tapRow(*songs->tableView(), pathOf(*songs, kTracks[1].path));
    ASSERT_TRUE(pumpUntil([&] { return log.count(VRLHost::curPlayTrackChangedNotification) == 1; }));

    auto tracks = VRLHiResArtistsAlbumsViewController::initWithAlbums({albumOf({0, 1, 2})}, library->get());
    tracks->setTitle("Tones");
    nav->pushViewController(tracks, false);
    settle();
    window->layoutIfNeeded();
    tapRow(*tracks->tableView(), {0, 1});
    ASSERT_TRUE(pumpUntil([&] { return log.count(VRLHost::curPlayTrackChangedNotification) == 2; }));
    EXPECT_EQ(h.getCurrentSongIdentifier().playlistInfo.songListType, VRLSongListTypeAlbum);
    EXPECT_EQ(h.getSongList().size(), 3u) << "every song of the screen";

    tapRow(*tracks->tableView(), {0, 1});
    pump();
    EXPECT_EQ(log.count(VRLHost::curPlayTrackChangedNotification), 2) << "current from an album list already";
    EXPECT_EQ(log.count(VRLHiResListDataBase::songSelectedNotification), 3);
}

TEST_F(VRLLibraryListPlayTest, MarksFollowThePlayStateOnlyWhileTheScreenIsVisible)
{
    VRLHost& h = rig.up();
    pump();
    auto songs = std::make_shared<VRLHiResSongsViewController>(library->get(), false);
    show(songs);
    const NSIndexPath alpha = pathOf(*songs, kTracks[0].path);
    auto cellOf = [&] {
        return std::dynamic_pointer_cast<VRLSongTableViewCell>(songs->tableView()->cellForRowAtIndexPath(alpha));
    };
    ASSERT_NE(cellOf(), nullptr);
    EXPECT_TRUE(songs->isObservingNowPlaying());
    songs->selectTableByIndex(alpha); // loads paused
    pump();
    EXPECT_FALSE(cellOf()->nowPlaying());
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return cellOf()->nowPlaying(); })) << "re-marked on the host's notification";
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(pumpUntil([&] { return !cellOf()->nowPlaying(); }));

    // Covered by another screen, the list hears nothing; it re-marks its rows when it shows again.
    auto tracks = VRLHiResArtistsAlbumsViewController::initWithAlbums({albumOf({0, 1})}, library->get());
    nav->pushViewController(tracks, false);
    settle();
    EXPECT_FALSE(songs->isObservingNowPlaying());
    EXPECT_TRUE(tracks->isObservingNowPlaying());
    h.setPlayerStatus(VRLPlayerStatus::Play);
    window->layoutIfNeeded();
    auto* track = dynamic_cast<VRLAlbumSongTableViewCell*>(tracks->tableView()->cellForRowAtIndexPath({0, 0}).get());
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return track->nowPlaying(); })) << "a song row is marked whatever the list kind";
    EXPECT_FALSE(cellOf()->nowPlaying());
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(cellOf()->nowPlaying());
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    pump();
}

TEST_F(VRLLibraryListPlayTest, AnAlbumRowIsMarkedOnlyWhileItsSongPlaysFromAnAlbumList)
{
    VRLHost& h = rig.up();
    pump();
    auto albums = std::make_shared<VRLHiResAlbumsViewController>(library->get(), false);
    show(albums);
    ASSERT_GE(albums->tableView()->numberOfSections(), 1);
    // The album of the WAV tones ("Tones" by "Virelo"; the DSF files make an album of the same name).
    std::optional<NSIndexPath> tones;
    for (NSInteger s = 0; s < albums->data().numberOfSections() && !tones; ++s)
        for (NSInteger r = 0; r < albums->data().numberOfRows(s) && !tones; ++r)
            for (const SongPropertyPtr& song : albums->data().retrieveAlbumByNSIndexPath(s, r)->songs())
                if (song->filePath() == kTracks[0].path)
                    tones = NSIndexPath(s, r);
    ASSERT_TRUE(tones.has_value());
    auto cell = std::dynamic_pointer_cast<VRLAlbumTableViewCell>(albums->tableView()->cellForRowAtIndexPath(*tones));
    ASSERT_NE(cell, nullptr);

    // Started from a list of songs: no album is marked, playing or not.
    auto songs = std::make_shared<VRLHiResSongsViewController>(library->get(), false);
    songs->selectTableByIndex(pathOf(*songs, kTracks[0].path));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    pump(0.1);
    EXPECT_FALSE(cell->nowPlaying());

    // Started from the album's tracks: marked while it plays.
    auto tracks = VRLHiResArtistsAlbumsViewController::initWithAlbums({albumOf({0, 1, 2})}, library->get());
    tracks->selectTableByIndex({0, 0});
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return cell->nowPlaying(); }));
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(pumpUntil([&] { return !cell->nowPlaying(); }));
}

// ---- Rendered ----

class VRLLibraryListShot : public VRLLibraryListPlayTest, public ::testing::WithParamInterface<bool>
{
};

/// The mean of a few pixels around a point.
juce::Colour around(const juce::Image& image, double scale, CGPoint p)
{
    int r = 0, g = 0, b = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const juce::Colour c = ViewSnapshot::pixelAt(image, scale, {p.x + dx, p.y + dy});
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }
    return juce::Colour((uint8_t)(r / 9), (uint8_t)(g / 9), (uint8_t)(b / 9));
}

TEST_P(VRLLibraryListShot, SongsListShowsItsHeaderIndexAndPlayingRow)
{
    const bool kana = GetParam();
    VRLHost& h = rig.up();
    pump();
    auto songs = std::make_shared<VRLHiResSongsViewController>(library->get(), kana);
    show(songs);
    EXPECT_EQ(songs->sectionIndexTitlesForTableView(songs->tableView()).front(), kana ? "あ" : "A");
    const NSIndexPath alpha = pathOf(*songs, kTracks[0].path);
    songs->selectTableByIndex(alpha);
    h.setPlayerStatus(VRLPlayerStatus::Play);
    auto cell = std::dynamic_pointer_cast<VRLSongTableViewCell>(songs->tableView()->cellForRowAtIndexPath(alpha));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return cell->nowPlaying(); }));
    pump(0.1); // the artwork look-ups settle
    window->layoutIfNeeded();
    const double scale = 2;
    const juce::Image image = ViewSnapshot::render(*window, scale);

    // The first header: the header colour over the screen's background, its head in light grey at the left.
    UITableView& table = *songs->tableView();
    const CGRect header = table.convertRectToView(table.rectForHeaderInSection(0), nullptr);
    const juce::Colour headerColour = around(image, scale, {250, CGRectGetMidY(header)});
    EXPECT_NEAR(headerColour.getRed(), 40, 2);
    EXPECT_NEAR(headerColour.getGreen(), 41.5, 2);
    EXPECT_NEAR(headerColour.getBlue(), 45.5, 2);
    int bright = 0;
    for (double x = 8; x < 30; x += 0.5)
        for (double y = CGRectGetMinY(header) + 2; y < CGRectGetMaxY(header) - 2; y += 0.5)
            bright += ViewSnapshot::pixelAt(image, scale, {x, y}).getBrightness() > 0.5f;
    EXPECT_GT(bright, 4) << "the head is drawn";

    // The index bar: light marks at the right edge, next to rows that stay dark there.
    int indexMarks = 0;
    for (double y = 20; y < 400; y += 0.5)
        indexMarks += ViewSnapshot::pixelAt(image, scale, {375 - 7.5, y}).getBrightness() > 0.5f;
    EXPECT_GT(indexMarks, 4);

    // The playing row's artwork is shaded by the mark; another row's is not.
    const CGRect playing = rowInWindow(table, alpha);
    const NSIndexPath other = pathOf(*songs, kTracks[2].path);
    const CGRect plain = rowInWindow(table, other);
    const juce::Colour shaded = around(image, scale, {6, CGRectGetMinY(playing) + 6});
    const juce::Colour open = around(image, scale, {6, CGRectGetMinY(plain) + 6});
    EXPECT_LT(shaded.getBrightness() + 0.1f, open.getBrightness());
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    pump();
}

INSTANTIATE_TEST_SUITE_P(Heads, VRLLibraryListShot, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Japanese") : std::string("English");
                         });

} // namespace

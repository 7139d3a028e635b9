// The compilations list's now-playing mark through the real host (capture route): a compilation is marked only
// while it plays after being started from its album tracks screen, the visible rows follow the host's
// notifications while the list shows, and a list covered by another screen catches up when it shows again.
#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLHiResArtistsAlbumsViewController.h"
#include "app/browser/VRLHiResCompilationsViewController.h"
#include "app/browser/VRLHiResSongsData.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

#include "tests/app/browser/HostScreenSuite.h"
#include "tests/app/host/HostTestSupport.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/Id3Writer.h"

#include <gtest/gtest.h>

namespace
{

using namespace hosttest;
using platform::ui::AnimationClock;

/// A stereo DSF of 4 s at 2.8224 MHz, tagged as one song of a compilation album.
void writeCompilationSong(const std::filesystem::path& path, const std::u32string& title, const std::u32string& album)
{
    std::filesystem::create_directories(path.parent_path());
    testsupport::Id3v2Writer tag(3);
    tag.text("TIT2", title, testsupport::Id3Encoding::Utf16Bom);
    tag.text("TALB", album, testsupport::Id3Encoding::Utf16Bom);
    tag.text("TPE2", U"Various", testsupport::Id3Encoding::Utf16Bom);
    tag.text("TCMP", U"1", testsupport::Id3Encoding::Utf16Bom);
    testsupport::DsfSpec dsf;
    dsf.sampleRate = 2822400;
    dsf.sampleCount = dsf.sampleRate * 4;
    dsf.dsd.assign(2, std::vector<uint8_t>(dsf.sampleCount / 8, 0x69));
    dsf.id3 = tag.build();
    testsupport::writeDsf(path, dsf);
}

class VRLHiResCompilationsMarkTest : public browsertest::HostScreenSuite<VRLHiResCompilationsMarkTest>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeCompilationSong(documents / "Mix" / "a.dsf", U"Opening", U"Mix Tape");
        writeCompilationSong(documents / "Other" / "b.dsf", U"Elsewhere", U"Other Mix");
    }

protected:
    static void settle() { AnimationClock::shared().advance(2); }
    /// The marks of the list's rows, by album title.
    static std::map<std::string, bool> marks(VRLHiResCompilationsViewController& screen)
    {
        std::map<std::string, bool> found;
        UITableView* table = screen.tableView();
        for (const NSIndexPath& path : table->indexPathsForVisibleRows())
            if (auto cell = std::dynamic_pointer_cast<VRLAlbumTableViewCell>(table->cellForRowAtIndexPath(path)))
                found[cell->albumTitleLabel()->text()] = cell->nowPlaying();
        return found;
    }
};

TEST_F(VRLHiResCompilationsMarkTest, ACompilationIsMarkedOnlyWhilePlayingFromItsTracksScreen)
{
    VRLHost& h = rig.up();
    pump();
    auto list = std::make_shared<VRLHiResCompilationsViewController>(library->get(), false);
    nav = UINavigationController::initWithRootViewController(list);
    window->setRootViewController(nav);
    window->layoutIfNeeded();
    const std::map<std::string, bool> none = {{"Mix Tape", false}, {"Other Mix", false}};
    ASSERT_EQ(marks(*list), none);

    // Started from the songs list (a list kind other than album): no compilation is marked.
    VRLHiResSongsData songs(library->get(), false, &h);
    songs.loadData();
    ASSERT_TRUE(songs.selectTableByIndex(1, 0)); // "Opening" under O
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    pump();
    EXPECT_EQ(marks(*list), none);

    // Started from the album's tracks screen: marked once the list shows again and it plays.
    list->didSelectRowAtIndexPath(list->tableView(), {0, 0});
    settle();
    auto* tracks = dynamic_cast<VRLHiResArtistsAlbumsViewController*>(nav->topViewController());
    ASSERT_NE(tracks, nullptr);
    ASSERT_EQ(tracks->title(), "Mix Tape");
    tracks->didSelectRowAtIndexPath(tracks->tableView(), {0, 0});
    pump();
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(marks(*list), (std::map<std::string, bool>{{"Mix Tape", true}, {"Other Mix", false}}));

    // While the list shows, the host's notifications re-mark its rows.
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return marks(*list) == none; }, 10));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return marks(*list).at("Mix Tape"); }, 10));
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    pump();
}

} // namespace

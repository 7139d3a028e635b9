// The media-library browser's pages and More rows: titles, images and events of the pages, the stored page
// range-checked, the first showing of a page (event and stored page once per run), and the More rows and the
// lists they open.
#include "tests/app/host/HostTestSupport.h"

#include "app/browser/VRLiPodLibraryBrowserData.h"
#include "app/browser/VRLiPodLibraryMoreData.h"
#include "app/services/VRLUsageLogger.h"
#include "tests/support/ParamName.h"

using namespace hosttest;

namespace
{

struct PageCase {
    std::string name;
    int64_t stored;
    int64_t page;
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredPageTest : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(StoredPageTest, StoredPageIsClampedToTheFivePages)
{
    EXPECT_EQ(VRLiPodLibraryBrowserData::validatedPage(GetParam().stored), GetParam().page);
}

INSTANTIATE_TEST_SUITE_P(Pages, StoredPageTest,
                         ::testing::Values(PageCase{"Negative", -3, 0}, PageCase{"Playlists", 0, 0},
                                           PageCase{"Songs", 2, 2}, PageCase{"More", 4, 4}, PageCase{"JustAbove", 5, 4},
                                           PageCase{"Huge", std::numeric_limits<int64_t>::max(), 4},
                                           PageCase{"HugeNegative", std::numeric_limits<int64_t>::min(), 0}),
                         testsupport::byName);

TEST(VRLiPodLibraryBrowserDataPagesTest, PagesHaveTheirKeysImagesAndEvents)
{
    EXPECT_EQ(VRLiPodLibraryBrowserData::tabTitleKey(0), "Playlists");
    EXPECT_EQ(VRLiPodLibraryBrowserData::tabTitleKey(4), "More");
    EXPECT_EQ(VRLiPodLibraryBrowserData::tabTitleKey(5), "");
    EXPECT_EQ(VRLiPodLibraryBrowserData::retrieveTabTitle(2), "Songs");
    EXPECT_EQ(VRLiPodLibraryBrowserData::retrieveTabButtonImage(1, true), "TabButtonArtistsOn");
    EXPECT_EQ(VRLiPodLibraryBrowserData::retrieveTabButtonImage(3, false), "TabButtonAlbumsOff");
    EXPECT_EQ(VRLiPodLibraryBrowserData::retrieveTabButtonImage(-1, false), "");
    EXPECT_EQ(VRLiPodLibraryBrowserData::usageEvent(0), "SongList PlayLists");
    EXPECT_EQ(VRLiPodLibraryBrowserData::usageEvent(3), "SongList Albums");
    EXPECT_EQ(VRLiPodLibraryBrowserData::usageEvent(4), "");
}

TEST(VRLiPodLibraryBrowserDataPagesTest, MoreRowsAndTheListsTheyOpen)
{
    const VRLiPodLibraryMoreData more;
    EXPECT_EQ(more.numberOfRows(0), 3);
    EXPECT_EQ(more.numberOfRows(1), 0);
    EXPECT_EQ(VRLiPodLibraryMoreData::retrieveTitle(0, 0), "Genres");
    EXPECT_EQ(VRLiPodLibraryMoreData::retrieveIcon(0, 1), "IconCompilations");
    EXPECT_EQ(VRLiPodLibraryMoreData::usageEvent(0, 2), "SongList Composers");
    EXPECT_EQ(VRLiPodLibraryMoreData::retrieveTitle(0, 3), "");
    EXPECT_EQ(VRLiPodLibraryMoreData::retrieveIcon(1, 0), "");
}

class VRLiPodLibraryBrowserDataTest : public HostSuite<VRLiPodLibraryBrowserDataTest>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        std::filesystem::create_directories(documents);
    }
};

TEST_F(VRLiPodLibraryBrowserDataTest, StoredPageIsReadRangeChecked)
{
    rig.up();
    rig.settings->setSongListSortType(9);
    EXPECT_EQ(VRLiPodLibraryBrowserData::storedPage(), 4);
    rig.settings->setSongListSortType(2);
    EXPECT_EQ(VRLiPodLibraryBrowserData::storedPage(), 2);
}

TEST_F(VRLiPodLibraryBrowserDataTest, FirstShowingSendsTheEventAndStoresThePageOnce)
{
    rig.up();
    VRLiPodLibraryBrowserData browser;
    EXPECT_TRUE(browser.pageShown(2));
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SongList Songs");
    EXPECT_EQ(rig.settings->getSongListSortType(), 2);

    EXPECT_TRUE(browser.pageShown(1));
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SongList Artists");
    EXPECT_EQ(rig.settings->getSongListSortType(), 1);

    EXPECT_FALSE(browser.pageShown(2)) << "shown before in this run";
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SongList Artists");
    EXPECT_EQ(rig.settings->getSongListSortType(), 1);

    EXPECT_TRUE(browser.pageShown(4));
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SongList Artists") << "the More page sends none";
    EXPECT_EQ(rig.settings->getSongListSortType(), 4);
    EXPECT_FALSE(browser.pageShown(7));
    EXPECT_TRUE(browser.wasShown(4));
    EXPECT_FALSE(browser.wasShown(0));
}

TEST_F(VRLiPodLibraryBrowserDataTest, MoreRowsOpenTheirListsAndSendTheirEvents)
{
    rig.up();
    auto genres = VRLiPodLibraryMoreData::selectTableByIndex(0, 0);
    EXPECT_EQ(genres.title, "Genres");
    ASSERT_NE(genres.categories, nullptr);
    EXPECT_EQ(genres.categories->kind(), VRLiPodLibraryCategoriesData::Kind::Genres);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SongList Genres");

    auto compilations = VRLiPodLibraryMoreData::selectTableByIndex(0, 1);
    ASSERT_NE(compilations.compilations, nullptr);
    EXPECT_EQ(compilations.compilations->kind(), VRLiPodLibraryAlbumsData::Kind::Compilations);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SongList Compilations");

    auto composers = VRLiPodLibraryMoreData::selectTableByIndex(0, 2);
    ASSERT_NE(composers.categories, nullptr);
    EXPECT_EQ(composers.categories->kind(), VRLiPodLibraryCategoriesData::Kind::Composers);

    auto none = VRLiPodLibraryMoreData::selectTableByIndex(0, 3);
    EXPECT_EQ(none.categories, nullptr);
    EXPECT_EQ(none.compilations, nullptr);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SongList Composers");
}

} // namespace

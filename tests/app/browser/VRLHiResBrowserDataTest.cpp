// The hi-res browser's tabs and stored page, and the More page's five rows.
#include "app/browser/VRLHiResBrowserData.h"
#include "app/browser/VRLHiResMoreData.h"

#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingDataManager.h"
#include "app/services/VRLUsageLogger.h"

#include "platform/foundation/UserDefaults.h"

#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

namespace
{

class VRLHiResBrowserDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::UserDefaults::resetStandardForTesting();
        VRLSettingDataManager::resetSharedManagerForTesting();
        settings = VRLSettingController::createInstance();
        settings->load();
    }
    void TearDown() override
    {
        VRLSettingController::deleteInstance();
        VRLSettingDataManager::resetSharedManagerForTesting();
    }

    testsupport::XdgSandbox sandbox;
    VRLSettingController* settings = nullptr;
};

struct StoredCase {
    const char* name;
    int64_t stored;
    int64_t page;
};

class VRLHiResStoredPageTest : public VRLHiResBrowserDataTest, public ::testing::WithParamInterface<StoredCase>
{
};

TEST_P(VRLHiResStoredPageTest, TheStoredPageIsKeptInsideTheEnabledPages)
{
    settings->setSongListSortType(GetParam().stored);
    EXPECT_EQ(VRLHiResBrowserData::storedPage(), GetParam().page);
}

INSTANTIATE_TEST_SUITE_P(Pages, VRLHiResStoredPageTest,
                         ::testing::Values(StoredCase{"NegativeOpensArtists", -3, 1},
                                           StoredCase{"PlaylistsOpensArtists", 0, 1}, StoredCase{"Artists", 1, 1},
                                           StoredCase{"Songs", 2, 2}, StoredCase{"More", 4, 4},
                                           StoredCase{"PastTheEnd", 5, 4}, StoredCase{"Huge", int64_t{1} << 40, 4}),
                         testsupport::byName);

TEST_F(VRLHiResBrowserDataTest, PagesHaveTheirTitlesImagesAndOnlyPlaylistsIsDisabled)
{
    const std::vector<std::string> keys = {"Playlists", "Artists", "Songs", "Albums", "More"};
    for (int64_t page = 0; page < VRLHiResBrowserData::kPageCount; ++page) {
        EXPECT_EQ(VRLHiResBrowserData::isTabEnabled(page), page != 0);
        EXPECT_EQ(VRLHiResBrowserData::pages()[static_cast<size_t>(page)].titleKey, keys[static_cast<size_t>(page)]);
        EXPECT_FALSE(VRLHiResBrowserData::retrieveTabTitle(page).empty());
    }
    EXPECT_EQ(VRLHiResBrowserData::retrieveTabButtonImage(2, true), "TabButtonSongsOn");
    EXPECT_EQ(VRLHiResBrowserData::retrieveTabButtonImage(0, false), "TabButtonPlaylistsOff");
    EXPECT_EQ(VRLHiResBrowserData::retrieveTabButtonImage(5, false), "");
    EXPECT_FALSE(VRLHiResBrowserData::isTabEnabled(-1));
    EXPECT_FALSE(VRLHiResBrowserData::isTabEnabled(5));
    EXPECT_EQ(VRLHiResBrowserData::retrieveTabTitle(7), "");
}

TEST_F(VRLHiResBrowserDataTest, TheFirstSelectionOfAPageStoresItAndReportsItsEvent)
{
    ASSERT_TRUE(VRLHiResBrowserData::didSelectPageFirstTime(3));
    EXPECT_EQ(settings->getSongListSortType(), 3);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SongList Albums");
    ASSERT_TRUE(VRLHiResBrowserData::didSelectPageFirstTime(4));
    EXPECT_EQ(settings->getSongListSortType(), 4);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SongList Albums") << "More reports nothing";
    EXPECT_FALSE(VRLHiResBrowserData::didSelectPageFirstTime(0));
    EXPECT_FALSE(VRLHiResBrowserData::didSelectPageFirstTime(9));
    EXPECT_EQ(settings->getSongListSortType(), 4);
}

struct MoreCase {
    const char* name;
    int64_t row;
    std::string key;
    std::string icon;
    std::string event;
    VRLHiResMoreData::Row opens;
};

class VRLHiResMoreRowTest : public VRLHiResBrowserDataTest, public ::testing::WithParamInterface<MoreCase>
{
};

TEST_P(VRLHiResMoreRowTest, EachRowHasItsTextIconScreenAndEvent)
{
    const MoreCase& c = GetParam();
    EXPECT_EQ(VRLHiResMoreData::retrieveIcon(0, c.row), c.icon);
    EXPECT_EQ(VRLHiResMoreData::rows()[static_cast<size_t>(c.row)].titleKey, c.key);
    EXPECT_FALSE(VRLHiResMoreData::retrieveTitle(0, c.row).empty());
    VRLUsageLogger::sharedInstance()->reportEvent("SongList Songs");
    const auto opens = VRLHiResMoreData::selectTableByIndex(0, c.row);
    ASSERT_TRUE(opens.has_value());
    EXPECT_EQ(*opens, c.opens);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), c.event);
}

INSTANTIATE_TEST_SUITE_P(Rows, VRLHiResMoreRowTest,
                         ::testing::Values(MoreCase{"Genres", 0, "Genres", "IconGenres", "SongList Genres",
                                                    VRLHiResMoreData::Row::Genres},
                                           MoreCase{"Compilations", 1, "Compilations", "IconCompilations",
                                                    "SongList Compilations", VRLHiResMoreData::Row::Compilations},
                                           MoreCase{"Composers", 2, "Composers", "IconComposers", "SongList Composers",
                                                    VRLHiResMoreData::Row::Composers},
                                           MoreCase{"Formats", 3, "Formats", "IconFormats", "SongList Formats",
                                                    VRLHiResMoreData::Row::Formats},
                                           MoreCase{"SampleRates", 4, "Sample Rates", "IconSamplingRates",
                                                    "SongList SampleRates", VRLHiResMoreData::Row::SampleRates}),
                         testsupport::byName);

TEST_F(VRLHiResBrowserDataTest, TheMorePageHasFiveRowsInItsOneSection)
{
    EXPECT_EQ(VRLHiResMoreData::numberOfRows(0), 5);
    EXPECT_EQ(VRLHiResMoreData::numberOfRows(1), 0);
    EXPECT_EQ(VRLHiResMoreData::numberOfRows(-1), 0);
    for (const auto& [section, row] : std::vector<std::pair<int64_t, int64_t>>{{0, 5}, {0, -1}, {1, 0}}) {
        EXPECT_EQ(VRLHiResMoreData::retrieveTitle(section, row), "");
        EXPECT_EQ(VRLHiResMoreData::retrieveIcon(section, row), "");
        EXPECT_FALSE(VRLHiResMoreData::selectTableByIndex(section, row).has_value());
    }
}

} // namespace

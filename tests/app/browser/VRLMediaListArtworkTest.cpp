// Row and header artwork of the media-library lists: the item's own cover when it has one, else the list's
// default image (songs, playlists, albums, genres), and the genre row's cover from its most played song.
#include "tests/app/browser/MediaBrowserTestSupport.h"

#include "app/browser/VRLiPodLibraryArtistsAlbumsData.h"
#include "app/browser/VRLiPodLibraryCategoriesData.h"
#include "app/browser/VRLiPodLibraryPlaylistsData.h"
#include "app/browser/VRLiPodLibrarySongsData.h"
#include "app/library/VRLArtworkRetriever.h"

#include "platform/mediaplayer/MPMediaPropertyPredicate.h"

using namespace browsertest;
using namespace hosttest;

namespace
{

bool isRed(const juce::Image& image)
{
    if (!image.isValid())
        return false;
    const juce::Colour c = image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2);
    return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60;
}

// The same picture: same size and the same pixels on a grid.
bool samePicture(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); y += std::max(1, a.getHeight() / 8))
        for (int x = 0; x < a.getWidth(); x += std::max(1, a.getWidth() / 8))
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

class VRLMediaListArtworkTest : public MediaSuite<VRLMediaListArtworkTest>
{
protected:
    static VRLMediaList::Collection album(const std::string& title)
    {
        MPMediaQuery query = MPMediaQuery::albumsQuery();
        query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(title, MPMediaItemPropertyAlbumTitle));
        auto found = query.collections();
        return found.size() == 1 ? found[0] : nullptr;
    }
};

TEST_F(VRLMediaListArtworkTest, AlbumHeaderShowsTheCoverOrTheDefaultAlbumImage)
{
    const VRLiPodLibraryArtistsAlbumsData data({album("Sticky"), album("Blue Notes")});
    const auto sticky = data.headerAt(0);
    ASSERT_TRUE(sticky.has_value());
    EXPECT_TRUE(isRed(data.retrieveArtworkImage(sticky->item.get())));
    const juce::Image blue = data.retrieveArtworkImage(data.headerAt(1)->item.get());
    EXPECT_FALSE(isRed(blue));
    EXPECT_TRUE(samePicture(blue, VRLArtworkRetriever::defaultArtworkAlbums()));
}

TEST_F(VRLMediaListArtworkTest, SongAndPlaylistRowsFallBackToTheirOwnDefaults)
{
    const VRLiPodLibrarySongsData songs(englishHeads());
    const auto alpha = itemTitled("Alpha");
    EXPECT_TRUE(samePicture(songs.retrieveArtworkImage(alpha.get()), VRLArtworkRetriever::defaultArtworkSongs()));
    EXPECT_TRUE(isRed(songs.retrieveArtworkImage(itemTitled("Angie").get())));
    EXPECT_TRUE(samePicture(songs.retrieveArtworkImage(nullptr), VRLArtworkRetriever::defaultArtworkSongs()));

    const VRLiPodLibraryPlaylistsData playlists;
    const auto road = playlists.selectTableByIndex(0, 1);
    ASSERT_NE(road, nullptr);
    EXPECT_TRUE(samePicture(road->retrieveArtworkImage(alpha.get()), VRLArtworkRetriever::defaultArtworkPlaylists()));
}

TEST_F(VRLMediaListArtworkTest, GenreRowShowsTheMostPlayedSongsCoverOrTheDefaultGenreImage)
{
    describe([](MediaItemRecord& r) {
        if (r.title == "Angie")
            r.playCount = 9;
        if (r.title == "(Live) Bitch")
            r.playCount = 5;
    });
    VRLiPodLibraryCategoriesData genres(VRLiPodLibraryCategoriesData::Kind::Genres, englishHeads());
    genres.reload();
    const int64_t rock = 3; // C, J, P, R, #
    ASSERT_EQ(genres.titleForRow(rock, 0), "Rock");
    EXPECT_TRUE(isRed(genres.retrieveArtworkImage(genres.rowAt(rock, 0)->artworkItem.get())));

    describe([](MediaItemRecord& r) {
        if (r.title == "(Live) Bitch")
            r.playCount = 9;
    });
    genres.reload();
    const juce::Image image = genres.retrieveArtworkImage(genres.rowAt(rock, 0)->artworkItem.get());
    EXPECT_FALSE(isRed(image)) << "the most played song has no cover";
    EXPECT_TRUE(samePicture(image, VRLArtworkRetriever::defaultArtworkGenres()));
}

} // namespace

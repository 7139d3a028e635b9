// The remote's window content against a player stand-in served by the real watch socket server (its own I/O
// thread; requests handled on the main queue that the test runs): the pages fill from the replies, follow
// events, ignore hostile replies, say "not connected" when the socket closes and come back when a player starts,
// and say that the player has too many remotes when it refuses one.
#include "platform/dispatch/Dispatch.h"
#include "platform/watchlink/WatchKitClient.h"
#include "platform/watchlink/WatchKitProtocol.h"
#include "platform/watchlink/WatchKitServer.h"
#include "tests/support/XdgSandbox.h"
#include "tests/watch/WatchRemoteTestSupport.h"
#include "watch/WatchRemoteView.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace
{

using namespace watchremotetest;
using watchkit::WatchKitServer;

constexpr double kWait = 10.0;

class WatchRemoteSocketThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        replies["activate"] = activateReply("First Song", "First Artist", true);
        replies["retrievePresetEQNameList"] = {
            {"userPresetEQNames", PropertyValue(PropertyValue::Array{PropertyValue("Mine")})},
            {"presetEQNames", PropertyValue(PropertyValue::Array{PropertyValue("Flat")})},
            {"EQSwitch", PropertyValue(false)},
            {"EQSwitchEnabled", PropertyValue(true)}};
        startServer();
    }

    void startServer()
    {
        server = std::make_unique<WatchKitServer>([this](const Dictionary& request) -> std::optional<Dictionary> {
            const std::string command = request.at("command").stringIf() ? *request.at("command").stringIf() : "";
            received.push_back(request);
            const auto found = replies.find(command);
            if (found == replies.end())
                return command == "deactivate" ? std::nullopt : std::optional<Dictionary>(Dictionary{});
            return found->second;
        });
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
    }

    bool waitFor(const std::function<bool()>& done) { return dispatch::runMainQueueUntil(done, kWait); }

    /// Waits until the player stand-in has handled `count` requests and the remote has every answer.
    bool settle(size_t count, WatchRemoteView& view)
    {
        return waitFor([&] { return received.size() >= count && view.parentConnection().pendingCount() == 0; });
    }

    testsupport::XdgSandbox xdg;
    std::map<std::string, Dictionary> replies;
    std::vector<Dictionary> received;
    std::unique_ptr<WatchKitServer> server;
};

TEST_F(WatchRemoteSocketThreads, PagesFillFollowEventsAndGoWithThePlayer)
{
    WatchRemoteView view;
    view.start();
    ASSERT_TRUE(
        waitFor([&] { return view.playerPage() != nullptr && view.playerPage()->cachedSongTitle == "First Song"; }));
    InterfaceController& player = *view.playerPage();
    EXPECT_EQ(player.currentSongArtistLabel->text(), "First Artist");
    EXPECT_FALSE(player.playButton->isHidden());
    ASSERT_TRUE(waitFor([&] { return view.equalizerPage()->eqTable->numberOfRows() == 6; }));

    // The two pages lie side by side; the second one comes into view.
    const juce::Rectangle<int> cell =
        view.equalizerPage()->eqTable->rowFrame(1) + view.equalizerPage()->eqTable->getPosition();
    const juce::Point<int> probe(cell.getX() + 3, cell.getCentreY());
    EXPECT_NE(render(view, 1.0f).getPixelAt(probe.x, probe.y), watchkit::WKTheme::fill) << "the player page";
    view.showPage(1);
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_EQ(render(view, 1.0f).getPixelAt(probe.x, probe.y), watchkit::WKTheme::fill) << "the switch row";
    view.showPage(0);

    // An event makes the page ask again and show the new reply.
    replies["retrieveCurrentTrack"] = {{"playable", PropertyValue(true)},
                                       {"volumeEnable", PropertyValue(true)},
                                       {"songTitle", PropertyValue("Second Song")},
                                       {"artist", PropertyValue("Second Artist")}};
    server->broadcastEvent("org.virelo.player.Player.currentTrackChanged");
    ASSERT_TRUE(waitFor([&] { return player.currentSongTitleLabel->text() == "Second Song"; }));
    EXPECT_EQ(received.back().at("command"), PropertyValue("retrieveCurrentTrack"));
    // Events of another application are not followed.
    const size_t before = received.size();
    server->broadcastEvent("org.example.other.Player.currentTrackChanged");
    dispatch::runMainQueueUntil([] { return false; }, 0.2);
    EXPECT_EQ(received.size(), before);

    // The player goes away: no stale controls, "not connected".
    server->stop();
    ASSERT_TRUE(waitFor([&] { return !view.isConnected(); }));
    EXPECT_EQ(view.playerPage(), nullptr);
    EXPECT_EQ(view.equalizerPage(), nullptr);

    // A player starts again: the remote connects by itself and shows its song.
    replies["activate"] = activateReply("Third Song", "Third Artist", false);
    startServer();
    ASSERT_TRUE(
        waitFor([&] { return view.playerPage() != nullptr && view.playerPage()->cachedSongTitle == "Third Song"; }));
    EXPECT_EQ(view.playerPage()->playButtonImage->image().name(), "playButton_play");

    // Closing the remote tells the player.
    view.stop();
    ASSERT_TRUE(
        waitFor([&] { return !received.empty() && received.back().at("command") == PropertyValue("deactivate"); }));
}

TEST_F(WatchRemoteSocketThreads, AHostileReplyChangesNothing)
{
    WatchRemoteView view;
    view.start();
    ASSERT_TRUE(
        waitFor([&] { return view.playerPage() != nullptr && view.playerPage()->cachedSongTitle == "First Song"; }));
    ASSERT_TRUE(settle(2, view));
    InterfaceController& player = *view.playerPage();
    const std::string background = player.containerGroup->backgroundImage().name();
    ASSERT_EQ(background, "vRLWK-NoArtwork");

    std::vector<uint8_t> broken = pngOf(juce::Colours::red);
    broken[broken.size() / 2] ^= 0xFF;
    const Dictionary hostile = {
        {"playable", PropertyValue("NO")},
        {"volumeEnable", PropertyValue(1e300)},
        {"playing", PropertyValue(0)},
        {"songTitle", PropertyValue(123456789)},
        {"artist", PropertyValue(PropertyValue::Array{PropertyValue("x")})},
        {"masterVolume", PropertyValue(std::numeric_limits<double>::infinity())}, // goes out as null
        {"artwork", PropertyValue(base64Of(broken))},
        {"userPresetEQNames", PropertyValue(std::string(1000, 'z'))}};
    for (const char* command : {"retrievePlayingState", "retrieveCurrentTrack", "retrieveArtwork", "retrieveVolume"})
        replies[command] = hostile;
    const size_t before = received.size();
    for (const char* event : {"playingStatusChanged", "currentTrackChanged", "artworkChanged", "volumeChanged"})
        server->broadcastEvent(std::string("org.virelo.player.Player.") + event);
    ASSERT_TRUE(settle(before + 4, view));

    EXPECT_TRUE(player.enableTransport);
    EXPECT_TRUE(player.enableVolume);
    EXPECT_TRUE(player.playing);
    EXPECT_EQ(player.currentSongTitleLabel->text(), "First Song");
    EXPECT_EQ(player.currentSongArtistLabel->text(), "First Artist");
    EXPECT_FLOAT_EQ(player.volumeSlider->value(), 0.5f);
    EXPECT_FALSE(player.playButton->isHidden());
    EXPECT_FALSE(player.volumeSlider->isHidden());
    EXPECT_EQ(player.containerGroup->backgroundImage().name(), "vRLWK-NoArtwork");
    EXPECT_TRUE(view.isConnected());
}

// With as many remotes as the player takes connected, the remote is refused: it says that the player has too many
// remotes (not that it waits for one to start, while it runs), under the same "Not connected", and takes the place
// that a remote leaving frees.
TEST_F(WatchRemoteSocketThreads, ARefusedRemoteSaysThePlayerHasTooManyAndTakesAFreedPlace)
{
    std::vector<std::unique_ptr<watchkit::WatchKitClient>> others;
    for (size_t i = 0; i < watchkit::kMaxRemotes; ++i) {
        others.push_back(std::make_unique<watchkit::WatchKitClient>());
        std::string error;
        ASSERT_TRUE(others.back()->connect(&error)) << error;
    }
    ASSERT_TRUE(waitFor([&] { return server->remoteCount() == watchkit::kMaxRemotes; }));

    WatchRemoteView view;
    EXPECT_EQ(view.notConnectedReason(), "Waiting for the player to start");
    const juce::Image waiting = render(view);
    view.start();
    ASSERT_TRUE(waitFor([&] { return view.parentConnection().wasRefused(); }));
    EXPECT_FALSE(view.isConnected());
    EXPECT_EQ(view.playerPage(), nullptr);
    EXPECT_EQ(view.notConnectedReason(), "The player has too many remotes");
    const juce::Image refused = render(view);
    writeSnapshot(refused, "too-many-remotes");
    // The title and the picture above it stay; the line below the title is another.
    int changedAbove = 0;
    int changedBelow = 0;
    for (int y = 0; y < refused.getHeight(); ++y)
        for (int x = 0; x < refused.getWidth(); ++x)
            if (distance(refused.getPixelAt(x, y), waiting.getPixelAt(x, y)) > 40)
                ++(y < 124 * 2 ? changedAbove : changedBelow);
    EXPECT_EQ(changedAbove, 0);
    EXPECT_GT(changedBelow, 100);

    others.front()->close();
    ASSERT_TRUE(
        waitFor([&] { return view.playerPage() != nullptr && view.playerPage()->cachedSongTitle == "First Song"; }));
    EXPECT_FALSE(view.parentConnection().wasRefused());
    EXPECT_EQ(server->remoteCount(), watchkit::kMaxRemotes);
    view.stop();
}

} // namespace

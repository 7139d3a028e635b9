// The output let go while nothing plays (the application in the background): the card is free for other
// programs, and the next play takes it again; when another program holds it by then, the play request says so
// and the host stays stopped instead of claiming to play into nothing. In the background the card goes whenever
// the player comes to rest, whichever way it got there, and a skip while playing keeps it.
#include "tests/app/host/HostTestSupport.h"

#include "app/host/VRLAppleWatchController.h"
#include "app/services/VRLRemoteControlEventHandler.h"
#include "engine/player/players/CAudioFilePlayerBase.h"
#include "tests/support/ParamName.h"

using namespace hosttest;

namespace
{

const std::string kSong = "Songs/tone.wav";
// Long enough to play on through every wait of a test (the capture route is paced 32x).
const std::string kLongSong = "Songs/long.wav";
const std::string kSecondSong = "Songs/second.wav";
const std::string kShortSong = "Songs/short.wav";

class VRLHostReleasedOutput : public HostSuite<VRLHostReleasedOutput>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / kSong, 24, 44100.0, 8.0, 1000.0);
        writeToneWav(documents / kLongSong, 16, 44100.0, 40.0, 1000.0);
        writeToneWav(documents / kSecondSong, 16, 44100.0, 40.0, 1200.0);
        writeToneWav(documents / kShortSong, 16, 44100.0, 6.0, 800.0);
    }

protected:
    static juce::iOSAudioDSDIODevice* device() { return VRLAudioDeviceManager::getInstance()->getCurrentDevice(); }
    static bool cardHeld() { return device() != nullptr && device()->getOutputUnit() != nullptr; }
};

TEST_F(VRLHostReleasedOutput, PlayWhileAnotherProgramHoldsTheReleasedCardStaysStoppedAndSaysWhy)
{
    rig.route.testPcm("Test DAC");
    VRLHost& h = rig.up();
    const auto list = songEntries({kSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.isPlaying(); }));
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(pumpUntil([&] { return !h.isPlaying(); }));

    h.stopAudioOutput();
    juce::iOSAudioDSDIODevice* device = VRLAudioDeviceManager::getInstance()->getCurrentDevice();
    ASSERT_NE(device, nullptr) << "the device stays, with its rate";
    EXPECT_EQ(device->getOutputUnit(), nullptr) << "its card is let go";

    rig.route.failOpens->store(1); // taken by another program
    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Stop);
    EXPECT_EQ(h.getLastDeviceError(), "Couldn't open the device");
    EXPECT_FALSE(h.isPlaying());

    h.setPlayerStatus(VRLPlayerStatus::Play); // free again
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_TRUE(h.getLastDeviceError().empty());
    ASSERT_TRUE(pumpUntil([&] { return h.isPlaying(); }));
    EXPECT_NE(device->getOutputUnit(), nullptr);
    EXPECT_TRUE(device->isOutputUnitRunning());
    h.setPlayerStatus(VRLPlayerStatus::Pause);
}

// ---- In the background ----

/// How the playing player comes to rest.
enum class Rest { HostPause, RemotePause, RemoteToggle, RemoteStop, WatchPlayButton, EndOfTheList };

struct RestCase {
    const char* name;
    Rest rest;
    bool dsd; // on the DSD output, whose pause fades out before the player rests
};

const std::vector<RestCase> kRestCases = {
    {"HostPause", Rest::HostPause, false},
    {"RemotePause", Rest::RemotePause, false},
    {"RemoteToggle", Rest::RemoteToggle, false},
    {"RemoteStop", Rest::RemoteStop, false},
    {"WatchPlayButton", Rest::WatchPlayButton, false},
    {"EndOfTheList", Rest::EndOfTheList, false},
    {"DsdRemotePause", Rest::RemotePause, true},
};

void PrintTo(const RestCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLHostReleasedOutputInBackground : public VRLHostReleasedOutput, public ::testing::WithParamInterface<RestCase>
{
};

// Sent to the background while playing, the player keeps the card; once it comes to rest, by any of the ways a
// remote or the list's end brings it there, the card goes. Play takes it again and the song plays.
TEST_P(VRLHostReleasedOutputInBackground, TheCardGoesWhenThePlayerComesToRestAndPlayTakesItAgain)
{
    const RestCase& c = GetParam();
    VRLHost& h = rig.up();
    const auto list = songEntries({c.rest == Rest::EndOfTheList ? kShortSong : kLongSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    if (c.dsd) {
        h.applyOutputSampleRate(2822400.0);
        ASSERT_EQ(h.getOutputMode(), VRLOutputMode::Dsd);
    }
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.isPlaying(); }));
    const uint64_t listEnds = h.getListEndCount();
    h.setReleaseOutputWhenIdle(true); // the application went to the background
    if (c.rest != Rest::EndOfTheList)
        pump(0.2);
    ASSERT_TRUE(cardHeld()) << "playing in the background keeps the card";
    ASSERT_TRUE(device()->isOutputUnitRunning());

    auto remote = [&h](platform::RemoteControlSubtype subtype) {
        platform::RemoteControlEvent event;
        event.subtype = subtype;
        VRLRemoteControlEventHandler::remoteControlReceivedWithEvent(event, h, 8.0);
    };
    switch (c.rest) {
    case Rest::HostPause:
        h.setPlayerStatus(VRLPlayerStatus::Pause);
        break;
    case Rest::RemotePause:
        remote(platform::RemoteControlSubtype::Pause);
        break;
    case Rest::RemoteToggle:
        remote(platform::RemoteControlSubtype::TogglePlayPause);
        break;
    case Rest::RemoteStop:
        remote(platform::RemoteControlSubtype::Stop);
        break;
    case Rest::WatchPlayButton: {
        auto watch = std::make_shared<VRLAppleWatchController>();
        watch->handleWatchKitExtensionRequest({{"command", platform::PropertyValue("play")}},
                                              [](std::optional<VRLAppleWatchController::Dictionary>) {});
        break;
    }
    case Rest::EndOfTheList:
        break; // the song plays to its end
    }
    ASSERT_TRUE(pumpUntil([&] { return !cardHeld(); })) << "the card is let go once the player rests";
    EXPECT_NE(h.getPlayerStatus(), VRLPlayerStatus::Play);
    if (c.rest == Rest::EndOfTheList) {
        EXPECT_EQ(h.getListEndCount(), listEnds + 1);
        EXPECT_TRUE(h.hasCurrentSong()) << "the first song, loaded again and paused";
    }
    EXPECT_NE(device(), nullptr) << "the device stays, with its rate";

    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_TRUE(cardHeld()) << "play takes the card again";
    ASSERT_TRUE(pumpUntil([&] { return h.isPlaying(); }));
    EXPECT_TRUE(device()->isOutputUnitRunning());
    if (c.rest != Rest::EndOfTheList) { // (the short song would be over)
        pump(0.2);
        EXPECT_TRUE(cardHeld()) << "and keeps it while playing";
        h.setPlayerStatus(VRLPlayerStatus::Pause);
    }
    EXPECT_TRUE(pumpUntil([&] { return !cardHeld(); })) << "a second rest lets it go again";
}

INSTANTIATE_TEST_SUITE_P(Cases, VRLHostReleasedOutputInBackground, ::testing::ValuesIn(kRestCases),
                         testsupport::byName);

// A skip while playing in the background stops the song and plays the next one in one go: the card stays.
TEST_F(VRLHostReleasedOutput, ASkipWhilePlayingInTheBackgroundKeepsTheCard)
{
    VRLHost& h = rig.up();
    const auto list = songEntries({kLongSong, kSecondSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.isPlaying(); }));
    h.setReleaseOutputWhenIdle(true);
    juce::iOSAudioDSDIODevice* before = device();
    const auto* unit = before->getOutputUnit();
    ASSERT_TRUE(h.selectNextSong(true));
    pump(0.3);
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[1].songID);
    EXPECT_TRUE(h.isPlaying());
    EXPECT_EQ(device(), before);
    EXPECT_EQ(device()->getOutputUnit(), unit) << "the same unit plays on";
    h.setPlayerStatus(VRLPlayerStatus::Pause);
}

// In the foreground a pause keeps the card, as before: it goes only in the background.
TEST_F(VRLHostReleasedOutput, InTheForegroundAPauseKeepsTheCard)
{
    VRLHost& h = rig.up();
    const auto list = songEntries({kLongSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.isPlaying(); }));
    h.setReleaseOutputWhenIdle(true);
    h.setReleaseOutputWhenIdle(false); // back in the foreground
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(pumpUntil([&] { return !h.isPlaying(); }));
    pump(0.3);
    EXPECT_TRUE(cardHeld());
}

} // namespace

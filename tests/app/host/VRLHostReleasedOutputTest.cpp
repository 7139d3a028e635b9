// The output let go while nothing plays (the application in the background): the card is free for other
// programs, and the next play takes it again; when another program holds it by then, the play request says so
// and the host stays stopped instead of claiming to play into nothing. In the background the card goes whenever
// the player comes to rest, whichever way it got there, and a skip while playing keeps it; a play held back by a
// change of rate when the card went takes it again when it starts.
#include "tests/app/host/HostTestSupport.h"

#include "app/host/VRLAppleWatchController.h"
#include "app/services/VRLRemoteControlEventHandler.h"
#include "engine/player/players/CAudioFilePlayerBase.h"
#include "tests/support/DopStream.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

using namespace hosttest;

namespace
{

const std::string kSong = "Songs/tone.wav";
// Long enough to play on through every wait of a test (the capture route is paced 32x).
const std::string kLongSong = "Songs/long.wav";
const std::string kSecondSong = "Songs/second.wav";
const std::string kShortSong = "Songs/short.wav";
// For a play held back by a change of rate: a PCM song at 96 kHz, and DSD songs at two rates.
const std::string kHeldPcmSong = "Held/96k.wav";
const std::string kHeldDsd64Song = "Held/64.dsf";
const std::string kHeldDsd128Song = "Held/128.dsf";
constexpr uint32_t kHeldDsd64 = 2822400;
constexpr uint32_t kHeldDsd128 = 5644800;

void writeHeldDsdSong(const std::filesystem::path& path, uint32_t rate, double seconds)
{
    testsupport::DsfSpec spec;
    spec.sampleRate = rate;
    spec.sampleCount = static_cast<uint64_t>(rate * seconds) / 8 * 8;
    const std::vector<uint8_t> tone = testsupport::TestDeltaSigma::sine(1000.0, 0.4, rate, spec.sampleCount);
    spec.dsd = {tone, tone};
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(testsupport::writeDsf(path, spec));
}

class VRLHostReleasedOutput : public HostSuite<VRLHostReleasedOutput>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / kSong, 24, 44100.0, 8.0, 1000.0);
        writeToneWav(documents / kLongSong, 16, 44100.0, 40.0, 1000.0);
        writeToneWav(documents / kSecondSong, 16, 44100.0, 40.0, 1200.0);
        writeToneWav(documents / kShortSong, 16, 44100.0, 6.0, 800.0);
        writeToneWav(documents / kHeldPcmSong, 24, 96000.0, 4.0, 1000.0);
        writeHeldDsdSong(documents / kHeldDsd64Song, kHeldDsd64, 0.2);
        writeHeldDsdSong(documents / kHeldDsd128Song, kHeldDsd128, 4.0);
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

// ---- A play held back by a change of rate ----

/// How the device comes to the song's rate before the held play starts, so that the play starts without the
/// device being opened again.
enum class HeldRate {
    SetDuringTheHold, ///< "Sample Rate: Auto", a 96 kHz song: the user picks 96 kHz while the play waits
    ChangedAtTheLoad, ///< DSD output: a DSD128 song after a DSD64 one moves the device to its rate at once
};

struct HeldPlayCase {
    const char* name;
    HeldRate rate;
    bool dsd;
};

void PrintTo(const HeldPlayCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLHostReleasedOutputHeldPlay : public VRLHostReleasedOutput, public ::testing::WithParamInterface<HeldPlayCase>
{
protected:
    static double deviceRate() { return device() != nullptr ? device()->getCurrentSampleRate() : 0.0; }

    /// Plays a song whose play is held back by a change of rate, with the device at the song's rate before the
    /// hold ends; then the application goes to the background, as VRLAppDelegate::didEnterBackground does.
    void playHeldAndGoToTheBackground(VRLHost& h, HeldRate rate)
    {
        double songRate = 0.0;
        if (rate == HeldRate::SetDuringTheHold) {
            const auto list = songEntries({kHeldPcmSong});
            h.setSongList(list);
            h.setSynchronizeSampleRate(true);
            ASSERT_TRUE(h.playSong(list[0], false));
            ASSERT_TRUE(h.isRateChangePending()) << "the device is not at the song's rate yet";
            songRate = 96000.0;
            ASSERT_NE(deviceRate(), songRate);
            h.setPlayerStatus(VRLPlayerStatus::Play);
            h.applyOutputSampleRate(songRate);
        } else {
            const auto list = songEntries({kHeldDsd64Song, kHeldDsd128Song});
            h.setSongList(list);
            ASSERT_TRUE(h.playSong(list[0], false));
            h.applyOutputSampleRate(kHeldDsd64);
            ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
            ASSERT_TRUE(h.playSong(list[1], false));
            ASSERT_TRUE(h.isRateChangePending()) << "the transport waits a moment after the change of rate";
            songRate = kHeldDsd128;
            h.setPlayerStatus(VRLPlayerStatus::Play);
        }
        ASSERT_EQ(deviceRate(), songRate);
        ASSERT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
        ASSERT_TRUE(h.isRateChangePending());
        ASSERT_FALSE(h.isPlaying()) << "the play is held back";
        ASSERT_TRUE(cardHeld());

        if (!h.getCurrentPlayer()->isActive())
            h.stopAudioOutput();
        h.setReleaseOutputWhenIdle(true);
        ASSERT_FALSE(cardHeld()) << "the card is let go while the player is not active";
    }
};

/// Counts the starts of the device (each open or reopen).
class HeldPlayDeviceStarts : public VRLAudioDeviceManagerListener
{
public:
    HeldPlayDeviceStarts() { VRLAudioDeviceManager::getInstance()->addListener(this); }
    ~HeldPlayDeviceStarts() override { VRLAudioDeviceManager::getInstance()->removeListener(this); }
    HeldPlayDeviceStarts(const HeldPlayDeviceStarts&) = delete;
    HeldPlayDeviceStarts& operator=(const HeldPlayDeviceStarts&) = delete;
    void deviceAboutToStart(juce::AudioIODevice*) override { ++starts; }
    void deviceStopped() override {}

    int starts = 0;
};

/// The capture holds the song's tone: PCM words of at least a quarter of full scale (the tone's peak is half), or
/// DSD bytes that are not an idle pattern (the silence pattern and the modulator's idle patterns hold as many ones
/// as zeros).
bool capturedSound(const std::vector<uint8_t>& bytes, bool dsd)
{
    if (dsd) {
        const testsupport::DopStream out = testsupport::unpackDop(bytes);
        return std::count_if(out.ch[0].begin(), out.ch[0].end(), [](uint8_t b) { return __builtin_popcount(b) != 4; }) >
               1000;
    }
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        if (std::abs(static_cast<int64_t>(testsupport::wordAt(bytes, at))) >= (int64_t{1} << 29))
            return true;
    }
    return false;
}

// The application goes to the background while a play is held back by a change of output rate: the player is not
// active, so the card is let go. When the hold ends without the device being opened again, the play takes the card
// again and the song sounds, as a play request does.
TEST_P(VRLHostReleasedOutputHeldPlay, TheHeldPlayTakesTheCardAgainAndSounds)
{
    const HeldPlayCase& c = GetParam();
    session::AudioSession::sharedInstance().setPacingSpeed(2.0); // the songs outlast the test's steps
    VRLHost& h = rig.up();
    HeldPlayDeviceStarts record;
    ASSERT_NO_FATAL_FAILURE(playHeldAndGoToTheBackground(h, c.rate));
    ASSERT_EQ(h.getOutputMode(), c.dsd ? VRLOutputMode::Dsd : VRLOutputMode::Pcm);
    const int starts = record.starts;

    ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
    EXPECT_EQ(record.starts, starts) << "the hold ended without the device being opened again";
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_TRUE(cardHeld()) << "the play takes the card again";
    EXPECT_TRUE(pumpUntil([&] { return h.isPlaying(); }));
    EXPECT_TRUE(device() != nullptr && device()->isOutputUnitRunning());
    EXPECT_TRUE(pumpUntil([&] { return capturedSound(rig.route.captured(), c.dsd); })) << "the song sounds";
    h.setPlayerStatus(VRLPlayerStatus::Pause);
}

INSTANTIATE_TEST_SUITE_P(Cases, VRLHostReleasedOutputHeldPlay,
                         ::testing::Values(HeldPlayCase{"PcmRateSetDuringTheHold", HeldRate::SetDuringTheHold, false},
                                           HeldPlayCase{"DsdRateChangedAtTheLoad", HeldRate::ChangedAtTheLoad, true}),
                         testsupport::byName);

// The same, with another program holding the card when the held play starts: the host stops and says why, as a
// play request does, instead of claiming to play into nothing.
TEST_F(VRLHostReleasedOutputHeldPlay, AHeldPlayThatFindsTheCardTakenStopsAndSaysWhy)
{
    rig.route.testPcm("Test DAC");
    session::AudioSession::sharedInstance().setPacingSpeed(2.0);
    VRLHost& h = rig.up();
    ASSERT_NO_FATAL_FAILURE(playHeldAndGoToTheBackground(h, HeldRate::SetDuringTheHold));
    rig.route.failOpens->store(1); // taken by another program

    ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Stop);
    EXPECT_EQ(h.getLastDeviceError(), "Couldn't open the device");
    EXPECT_FALSE(cardHeld());
    pump(0.2);
    EXPECT_FALSE(h.isPlaying());
    EXPECT_EQ(rig.route.failOpens->load(), 0) << "the card was asked for";
}

} // namespace

// The watch's play button against a host that plays while its player is not yet active: a change of output rate
// holds the transport back for a few ticks, and the DSD-output player starts only once the render thread has carried
// out its queued play (after the seek and the prefill it waits for). The button pauses what the host plays, as the
// reply and every remote show it, and plays again on the next press; the request is handed to the bridge right
// after the play, before the main queue runs, as a remote's request that arrives in that moment is.
#include "app/host/VRLAppleWatchController.h"

#include "tests/app/host/HostTestSupport.h"

#include "engine/player/players/CAudioFilePlayerDsdOutputX.h"
#include "platform/session/AudioSession.h"

#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

using namespace hosttest;
using platform::PropertyValue;

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace watchheldtransport
{

constexpr uint32_t kDsd64 = 2822400;
const std::string kPcm96 = "Pcm/96k.wav";
const std::string kDsdSong = "Dsd/64.dsf";

class WatchPlayHeldTransport : public HostSuite<WatchPlayHeldTransport>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / kPcm96, 24, 96000.0, 4.0, 1000.0);
        testsupport::DsfSpec spec;
        spec.sampleRate = kDsd64;
        spec.sampleCount = uint64_t{kDsd64} * 4;
        const std::vector<uint8_t> tone = testsupport::TestDeltaSigma::sine(1000.0, 0.4, kDsd64, spec.sampleCount);
        spec.dsd = {tone, tone};
        std::filesystem::create_directories((documents / kDsdSong).parent_path());
        ASSERT_TRUE(testsupport::writeDsf(documents / kDsdSong, spec));
    }

protected:
    void SetUp() override
    {
        HostSuite::SetUp();
        // Slow enough that the songs outlast the test's steps while they play.
        session::AudioSession::sharedInstance().setPacingSpeed(4.0);
        host = &rig.up();
        controller = std::make_shared<VRLAppleWatchController>();
    }
    void TearDown() override
    {
        controller.reset();
        rig.down();
    }

    /// The "playing" of the reply to the watch's play button, handed to the bridge as a remote's request.
    std::string pressPlay()
    {
        std::optional<watchkit::Dictionary> answer;
        controller->handleWatchKitExtensionRequest(
            {{"command", PropertyValue("play")}},
            [&](std::optional<watchkit::Dictionary> r) { answer = std::move(r); });
        if (!answer || !answer->contains("playing"))
            return "<missing>";
        return answer->at("playing") == PropertyValue(true) ? "true" : "false";
    }
    std::string status() const
    {
        const VRLPlayerStatus s = host->getPlayerStatus();
        return s == VRLPlayerStatus::Play ? "play" : s == VRLPlayerStatus::Pause ? "pause" : "stop";
    }
    /// Requests the current player still owes the render thread (the DSD-output player queues them).
    uint64_t queuedRequests()
    {
        auto* dsd = dynamic_cast<CAudioFilePlayerDsdOutputX*>(host->getCurrentPlayer());
        return dsd != nullptr ? dsd->getPendingRequestCount() : 0;
    }

    VRLHost* host = nullptr;
    std::shared_ptr<VRLAppleWatchController> controller;
};

/// How the host comes to play while its player is not yet active.
enum class Held {
    RateChange,    ///< "Sample Rate: Auto" and a song of another rate: the transport waits for the change
    DsdOutputPlay, ///< DSD output: the DSD-output player's play waits in its queue for the render thread
};

struct HeldCase {
    const char* name;
    Held held;
};

class WatchPlayHeldTransportCases : public WatchPlayHeldTransport, public ::testing::WithParamInterface<HeldCase>
{
};

TEST_P(WatchPlayHeldTransportCases, ThePlayButtonPausesWhatTheHostPlays)
{
    const HeldCase& c = GetParam();
    if (c.held == Held::RateChange) {
        host->setSynchronizeSampleRate(true);
        ASSERT_TRUE(host->playSong(songEntry(kPcm96), false));
        ASSERT_TRUE(host->isRateChangePending()) << "the device is not at the song's rate yet";
    } else {
        ASSERT_TRUE(host->playSong(songEntry(kDsdSong), false));
        host->applyOutputSampleRate(kDsd64);
        ASSERT_EQ(host->getOutputMode(), VRLOutputMode::Dsd);
    }
    host->setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_EQ(status(), "play");

    // Pressed at once, while the player has not started yet.
    SCOPED_TRACE(host->isPlaying() ? "the player had started already" : "the player had not started yet");
    EXPECT_EQ(pressPlay(), "false");
    EXPECT_EQ(status(), "pause");
    // The transport does what was held back and what the press asked for: it stays paused.
    ASSERT_TRUE(pumpUntil([&] { return !host->isRateChangePending() && queuedRequests() == 0 && !host->isPlaying(); }));
    pump(0.3);
    EXPECT_FALSE(host->isPlaying()) << "the pause was kept";
    EXPECT_EQ(status(), "pause");

    EXPECT_EQ(pressPlay(), "true");
    EXPECT_EQ(status(), "play");
    EXPECT_TRUE(pumpUntil([&] { return host->isPlaying(); })) << "it plays on";
}

INSTANTIATE_TEST_SUITE_P(Held, WatchPlayHeldTransportCases,
                         ::testing::Values(HeldCase{"RateChange", Held::RateChange},
                                           HeldCase{"DsdOutputPlay", Held::DsdOutputPlay}),
                         testsupport::byName);

} // namespace watchheldtransport

// The watch's play button against a host that plays while its player is not yet active: a change of output rate
// holds the transport back for a few ticks, and the DSD-output player starts only once the render thread has carried
// out its queued play (after the seek and the prefill it waits for). The button pauses what the host plays, as the
// reply and every remote show it, and plays again on the next press; the request is handed to the bridge right
// after the play, before the main queue runs, as a remote's request that arrives in that moment is.
#include "app/host/VRLAppleWatchController.h"

#include "tests/app/host/HeldTransport.h"
#include "tests/app/host/HostTestSupport.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

using namespace hosttest;
using namespace heldtransport;
using platform::PropertyValue;

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace watchheldtransport
{

class WatchPlayHeldTransport : public HostSuite<WatchPlayHeldTransport>
{
public:
    static void writeDocuments(const std::filesystem::path& documents) { writeHeldSongs(documents); }

protected:
    void SetUp() override
    {
        HostSuite::SetUp();
        slowPacing();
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
    std::string status() const { return statusName(host->getPlayerStatus()); }

    VRLHost* host = nullptr;
    std::shared_ptr<VRLAppleWatchController> controller;
};

struct HeldCase {
    const char* name;
    Held held;
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class WatchPlayHeldTransportCases : public WatchPlayHeldTransport, public ::testing::WithParamInterface<HeldCase>
{
};

TEST_P(WatchPlayHeldTransportCases, ThePlayButtonPausesWhatTheHostPlays)
{
    ASSERT_NO_FATAL_FAILURE(playHeld(*host, GetParam().held));

    // Pressed at once, while the player has not started yet.
    SCOPED_TRACE(host->isPlaying() ? "the player had started already" : "the player had not started yet");
    EXPECT_EQ(pressPlay(), "false");
    EXPECT_EQ(status(), "pause");
    // The transport does what was held back and what the press asked for: it stays paused.
    ASSERT_TRUE(pumpUntil([&] { return heldWorkDone(*host) && !host->isPlaying(); }));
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

// Calls and interruptions against a host that plays while its player is not yet active (a change of output rate
// holds the transport back, or the DSD-output player has not yet carried out its queued play). The session's
// receiver goes by the host's status, as the screens and the remotes show it: it pauses what the host plays, keeps
// it paused while the device is closed, and after a call plays it again; after an interruption it stays paused.
// The event arrives right after the play, before the main queue runs.
#include "tests/app/host/HeldTransport.h"
#include "tests/app/host/HostTestSupport.h"

#include "platform/session/AudioSessionHooks.h"
#include "platform/session/CallCenter.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

using namespace hosttest;
using namespace heldtransport;

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace sessionheldtransport
{

constexpr double kResumeDelay = 0.1;

/// What takes the audio from the player.
enum class Taker {
    Call,         ///< an incoming call, then the hang-up: playing goes on afterwards
    Interruption, ///< another program's audio, then its end: the player stays paused
};

struct SessionHeldCase {
    const char* name;
    Held held;
    Taker taker;
};

void PrintTo(const SessionHeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class SessionHeldTransport : public HostSuite<SessionHeldTransport>,
                             public ::testing::WithParamInterface<SessionHeldCase>
{
public:
    static void writeDocuments(const std::filesystem::path& documents) { writeHeldSongs(documents); }

protected:
    void SetUp() override
    {
        HostSuite::SetUp();
        slowPacing();
        host = &rig.up();
        receiver = host->getNotificationReceiver();
        ASSERT_NE(receiver, nullptr);
        receiver->setResumeDelayForTesting(kResumeDelay);
    }
    void TearDown() override
    {
        receiver = nullptr;
        rig.down();
    }

    void begin(Taker taker)
    {
        if (taker == Taker::Call)
            session::CallCenter::postCallEvent({session::CTCallStateIncoming, "1"});
        else
            session::postInterruption(session::AVAudioSessionInterruptionTypeBegan);
    }
    void end(Taker taker)
    {
        if (taker == Taker::Call)
            session::CallCenter::postCallEvent({session::CTCallStateDisconnected, "1"});
        else
            session::postInterruption(session::AVAudioSessionInterruptionTypeEnded);
    }
    bool taken(Taker taker) const { return taker == Taker::Call ? receiver->phoneCalling() : receiver->interrupted(); }
    std::string status() const { return statusName(host->getPlayerStatus()); }

    VRLHost* host = nullptr;
    VRLHostNotificationReceiver* receiver = nullptr;
};

TEST_P(SessionHeldTransport, WhatTheHostPlaysIsPausedAndAfterACallPlaysAgain)
{
    const SessionHeldCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(playHeld(*host, c.held));

    // Taken at once, while the player has not started yet.
    SCOPED_TRACE(host->isPlaying() ? "the player had started already" : "the player had not started yet");
    begin(c.taker);
    ASSERT_TRUE(pumpUntil([&] { return taken(c.taker); }));
    EXPECT_EQ(status(), "pause");
    if (c.taker == Taker::Call) {
        EXPECT_TRUE(receiver->continueToPlayAtResume()) << "the host played when the call came";
    }
    // What was held back is carried out, and nothing plays while the audio is taken.
    ASSERT_TRUE(pumpUntil([&] { return heldWorkDone(*host) && !host->isPlaying(); }));
    pump(0.3);
    EXPECT_FALSE(host->isPlaying()) << "the pause was kept";
    EXPECT_EQ(status(), "pause");

    end(c.taker);
    ASSERT_TRUE(pumpUntil([&] { return !taken(c.taker); }));
    pump(kResumeDelay + 0.2);
    if (c.taker == Taker::Call) {
        EXPECT_EQ(status(), "play");
        EXPECT_TRUE(pumpUntil([&] { return host->isPlaying(); })) << "it plays on after the call";
    } else {
        EXPECT_EQ(status(), "pause");
        EXPECT_FALSE(host->isPlaying());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionHeldTransport,
    ::testing::Values(SessionHeldCase{"CallWhileRateChanges", Held::RateChange, Taker::Call},
                      SessionHeldCase{"CallBeforeDsdOutputPlays", Held::DsdOutputPlay, Taker::Call},
                      SessionHeldCase{"InterruptionWhileRateChanges", Held::RateChange, Taker::Interruption},
                      SessionHeldCase{"InterruptionBeforeDsdOutputPlays", Held::DsdOutputPlay, Taker::Interruption}),
    testsupport::byName);

} // namespace sessionheldtransport

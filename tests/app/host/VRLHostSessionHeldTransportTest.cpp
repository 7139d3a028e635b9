// Calls and interruptions against a host that plays while its player is not yet active (a change of output rate
// holds the transport back, or the DSD-output player has not yet carried out its queued play). The session's
// receiver goes by the host's status, as the screens and the remotes show it: it pauses what the host plays, keeps
// it paused while the device is closed, and after a call plays it again; after an interruption it stays paused.
// The event arrives right after the play, before the main queue runs.
//
// The DSD-output player's requests are carried out by the render thread only. The device may close before it has
// come to them (the play and the pause that followed it): they then wait, a pause in effect, until the output runs
// again, and are carried out then: at the end of the call, or at the next play after an interruption.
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
    NotificationLog log({VRLHostNotificationReceiver::outputDeviceChangedNotification});
    ASSERT_NO_FATAL_FAILURE(playHeld(*host, c.held));

    // Taken at once, while the player has not started yet.
    SCOPED_TRACE(host->isPlaying() ? "the player had started already" : "the player had not started yet");
    begin(c.taker);
    ASSERT_TRUE(pumpUntil([&] { return taken(c.taker); }));
    EXPECT_EQ(status(), "pause");
    if (c.taker == Taker::Call) {
        EXPECT_TRUE(receiver->continueToPlayAtResume()) << "the host played when the call came";
    }
    // The device is closed and nothing plays while the audio is taken; a change of rate held back is carried out.
    EXPECT_EQ(VRLAudioDeviceManager::getInstance()->getCurrentDevice(), nullptr) << "the device was closed";
    ASSERT_TRUE(pumpUntil([&] { return !host->isRateChangePending() && !host->isPlaying(); }));
    pump(0.3);
    EXPECT_FALSE(host->isPlaying()) << "the pause was kept";
    EXPECT_EQ(status(), "pause");
    EXPECT_EQ(VRLAudioDeviceManager::getInstance()->getCurrentDevice(), nullptr) << "the device stays closed";

    end(c.taker);
    ASSERT_TRUE(pumpUntil([&] { return !taken(c.taker); }));
    ASSERT_TRUE(pumpUntil([&] { return log.count(VRLHostNotificationReceiver::outputDeviceChangedNotification) > 0; }))
        << "the device was reopened";
    ASSERT_NE(VRLAudioDeviceManager::getInstance()->getCurrentDevice(), nullptr);
    if (c.taker == Taker::Call) {
        EXPECT_EQ(status(), "play");
    } else {
        EXPECT_EQ(status(), "pause");
        pump(0.3);
        EXPECT_FALSE(host->isPlaying()) << "it stays paused after an interruption";
        EXPECT_EQ(status(), "pause");
        host->setPlayerStatus(VRLPlayerStatus::Play); // the user plays on
    }
    // It plays, and nothing held back before the audio was taken is left waiting.
    EXPECT_TRUE(pumpUntil([&] { return host->isPlaying() && heldWorkDone(*host); }))
        << "playing " << host->isPlaying() << ", requests queued " << queuedRequests(*host);
    EXPECT_EQ(status(), "play");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionHeldTransport,
    ::testing::Values(SessionHeldCase{"CallWhileRateChanges", Held::RateChange, Taker::Call},
                      SessionHeldCase{"CallBeforeDsdOutputPlays", Held::DsdOutputPlay, Taker::Call},
                      SessionHeldCase{"InterruptionWhileRateChanges", Held::RateChange, Taker::Interruption},
                      SessionHeldCase{"InterruptionBeforeDsdOutputPlays", Held::DsdOutputPlay, Taker::Interruption}),
    testsupport::byName);

} // namespace sessionheldtransport

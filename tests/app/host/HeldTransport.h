#pragma once
// A host that plays while its player is not yet active, for the tests of what decides between play and pause. It
// does so for a moment in two ways: a change of output rate holds the transport back for a few ticks, and the
// DSD-output player starts only once the render thread has carried out its queued play (after the seek and the
// prefill it waits for). The tests act right after the play, before the main queue runs, as a press or a request
// that arrives in that moment does.
#include "tests/app/host/HostTestSupport.h"

#include "engine/player/players/CAudioFilePlayerDsdOutputX.h"
#include "platform/session/AudioSession.h"

#include "tests/support/DsfWriter.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace heldtransport
{

constexpr uint32_t kDsd64 = 2822400;
inline const std::string kPcm96 = "Pcm/96k.wav";
inline const std::string kDsdSong = "Dsd/64.dsf";

/// How the host comes to play while its player is not yet active.
enum class Held {
    RateChange,    ///< "Sample Rate: Auto" and a song of another rate: the transport waits for the change
    DsdOutputPlay, ///< DSD output: the DSD-output player's play waits in its queue for the render thread
};

/// The songs the holds need, 4 s each: PCM at 96 kHz (the capture route opens at another rate) and DSD64.
inline void writeHeldSongs(const std::filesystem::path& documents)
{
    hosttest::writeToneWav(documents / kPcm96, 24, 96000.0, 4.0, 1000.0);
    testsupport::DsfSpec spec;
    spec.sampleRate = kDsd64;
    spec.sampleCount = uint64_t{kDsd64} * 4;
    const std::vector<uint8_t> tone = testsupport::TestDeltaSigma::sine(1000.0, 0.4, kDsd64, spec.sampleCount);
    spec.dsd = {tone, tone};
    std::filesystem::create_directories((documents / kDsdSong).parent_path());
    ASSERT_TRUE(testsupport::writeDsf(documents / kDsdSong, spec));
}

/// Slow enough that the songs outlast a test's steps while they play.
inline void slowPacing()
{
    session::AudioSession::sharedInstance().setPacingSpeed(4.0);
}

/// Loads the hold's song, paused, with what holds the transport back at the next play set up.
inline void loadHeld(VRLHost& host, Held held)
{
    if (held == Held::RateChange) {
        host.setSynchronizeSampleRate(true);
        ASSERT_TRUE(host.playSong(hosttest::songEntry(kPcm96), false));
        ASSERT_TRUE(host.isRateChangePending()) << "the device is not at the song's rate yet";
    } else {
        ASSERT_TRUE(host.playSong(hosttest::songEntry(kDsdSong), false));
        host.applyOutputSampleRate(kDsd64);
        ASSERT_EQ(host.getOutputMode(), VRLOutputMode::Dsd);
    }
}

/// loadHeld, then play: the host's status is play, and its player starts only later.
inline void playHeld(VRLHost& host, Held held)
{
    loadHeld(host, held);
    if (::testing::Test::HasFatalFailure())
        return;
    host.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Play);
}

/// Requests the current player still owes the render thread (the DSD-output player queues them).
inline uint64_t queuedRequests(VRLHost& host)
{
    auto* dsd = dynamic_cast<CAudioFilePlayerDsdOutputX*>(host.getCurrentPlayer());
    return dsd != nullptr ? dsd->getPendingRequestCount() : 0;
}

/// What was held back has been carried out: the rate changed and the queued requests were served.
inline bool heldWorkDone(VRLHost& host)
{
    return !host.isRateChangePending() && queuedRequests(host) == 0;
}

inline std::string statusName(VRLPlayerStatus status)
{
    return status == VRLPlayerStatus::Play ? "play" : status == VRLPlayerStatus::Pause ? "pause" : "stop";
}

} // namespace heldtransport

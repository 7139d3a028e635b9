/*
 * Sends remote-control events to VRLRemoteControlEventHandler and checks which calls reach the
 * host. A test sets the fields of FakeTransport to choose the host's state, sends one or more
 * events, and compares the recorded texts, so both the calls and their order count. Tables cover
 * play, pause and toggle, the volume and the previous-track rule; single tests cover stopping,
 * auditions, seeking and position changes. Volume events are built by hand, because send() fills
 * in a position but no volume.
 */
#include "app/services/VRLRemoteControlEventHandler.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using platform::RemoteControlEvent;
using platform::RemoteControlEventType;
using platform::RemoteControlSubtype;

namespace
{

// Records the host calls as text.
class FakeTransport : public VRLTransportControl
{
public:
    bool isPlaying() override { return playing; }
    // The number in the text is the enum's value: the expected texts below read 0 as Play, 1 as
    // Pause and 2 as Stop. Updating status and playing as well lets a second event meet the state
    // the first one left.
    void setPlayerStatus(VRLPlayerStatus newStatus) override
    {
        calls.push_back("status " + std::to_string(static_cast<int>(newStatus)));
        status = newStatus;
        playing = newStatus == VRLPlayerStatus::Play;
    }
    VRLPlayerStatus getPlayerStatus() const override { return status; }
    bool isMasterVolumeEnabled() const override { return volumeEnabled; }
    void setMasterVolume(float dB) override { calls.push_back("volume " + std::to_string(dB)); }
    VRLAuditionMode getAuditionMode() override { return audition; }
    bool selectNextSong(bool skip) override
    {
        calls.push_back(std::string("next ") + (skip ? "skip" : "noskip"));
        return true;
    }
    // The attempt is recorded before its result is known, so a step back that fails still shows in
    // calls. Setting hasPrevious to false plays a host with nothing to go back to.
    bool selectPreviousSong(bool skip) override
    {
        calls.push_back(std::string("previous ") + (skip ? "skip" : "noskip"));
        return hasPrevious;
    }
    // In seconds, while setPlayPosition takes a fraction of the song's length.
    double getPlayPosition() override { return position; }
    void restartCurrentSong() override { calls.push_back("restart"); }
    // std::to_string writes six decimals, which is why the tests expect "position 0.250000".
    void setPlayPosition(double fraction) override { calls.push_back("position " + std::to_string(fraction)); }

    bool playing = false;
    VRLPlayerStatus status = VRLPlayerStatus::Stop;
    bool volumeEnabled = true;
    VRLAuditionMode audition = VRLAuditionMode::None;
    bool hasPrevious = true;
    double position = 0.0;
    std::vector<std::string> calls;
};

// Passes 200 seconds as the song's length, which the handler needs to turn a position into a
// fraction. The defaults make the common case a plain remote-control event without a position.
void send(FakeTransport& host, RemoteControlSubtype subtype, double position = 0.0,
          RemoteControlEventType type = RemoteControlEventType::RemoteControl)
{
    VRLRemoteControlEventHandler::remoteControlReceivedWithEvent({type, subtype, position}, host, 200.0);
}

} // namespace

struct PlayPauseCase {
    const char* label;
    VRLPlayerStatus status; ///< the host's status before the event
    bool active;            ///< the transport's activity (false while a rate change holds a playing host back)
    RemoteControlSubtype subtype;
    // Expected host calls in order; an empty list means the event must leave the host alone.
    std::vector<std::string> calls;
};

class VRLRemoteControlPlayPause : public ::testing::TestWithParam<PlayPauseCase>
{
};

// Play only plays and pause only pauses, whatever the transport's activity says; toggle follows the host's
// status, so a playing host held back by a rate change is paused, not told to play again.
TEST_P(VRLRemoteControlPlayPause, FollowsTheHostsStatus)
{
    FakeTransport host;
    host.status = GetParam().status;
    host.playing = GetParam().active;
    send(host, GetParam().subtype);
    EXPECT_EQ(host.calls, GetParam().calls);
}

// The rows with status Play but no activity tell the two sources of state apart. A handler that
// asked isPlaying() would answer ToggleWhileHeldBack with "status 0", play, instead of the
// expected "status 1", pause.
INSTANTIATE_TEST_SUITE_P(
    States, VRLRemoteControlPlayPause,
    ::testing::Values(
        PlayPauseCase{"PlayWhilePlaying", VRLPlayerStatus::Play, true, RemoteControlSubtype::Play, {}},
        PlayPauseCase{"PlayWhileHeldBackByARateChange", VRLPlayerStatus::Play, false, RemoteControlSubtype::Play, {}},
        PlayPauseCase{"PlayWhilePaused", VRLPlayerStatus::Pause, false, RemoteControlSubtype::Play, {"status 0"}},
        PlayPauseCase{"PlayWhileStopped", VRLPlayerStatus::Stop, false, RemoteControlSubtype::Play, {"status 0"}},
        PlayPauseCase{"PauseWhilePlaying", VRLPlayerStatus::Play, true, RemoteControlSubtype::Pause, {"status 1"}},
        PlayPauseCase{"PauseWhileHeldBack", VRLPlayerStatus::Play, false, RemoteControlSubtype::Pause, {"status 1"}},
        PlayPauseCase{"PauseWhilePaused", VRLPlayerStatus::Pause, false, RemoteControlSubtype::Pause, {}},
        PlayPauseCase{"PauseWhileStopped", VRLPlayerStatus::Stop, false, RemoteControlSubtype::Pause, {}},
        PlayPauseCase{
            "ToggleWhilePlaying", VRLPlayerStatus::Play, true, RemoteControlSubtype::TogglePlayPause, {"status 1"}},
        PlayPauseCase{
            "ToggleWhileHeldBack", VRLPlayerStatus::Play, false, RemoteControlSubtype::TogglePlayPause, {"status 1"}},
        PlayPauseCase{
            "ToggleWhilePaused", VRLPlayerStatus::Pause, false, RemoteControlSubtype::TogglePlayPause, {"status 0"}}),
    testsupport::byLabel);

// Relies on the fake applying what it is told: the first toggle finds Play and pauses, the second
// finds Pause and plays.
TEST(VRLRemoteControlEventHandler, RepeatedTogglesAlternate)
{
    FakeTransport host;
    host.status = VRLPlayerStatus::Play;
    host.playing = true;
    send(host, RemoteControlSubtype::TogglePlayPause);
    send(host, RemoteControlSubtype::TogglePlayPause);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"status 1", "status 0"}));
}

struct VolumeCase {
    const char* label;
    double volume;
    // Expected application volume; -200 dB stands for silence.
    float dB;
};

class VRLRemoteControlVolume : public ::testing::TestWithParam<VolumeCase>
{
};

// The desktop's volume 0..1 maps onto the application volume as the volume slider does: 30 v - 30 dB, silence
// at 0; and back.
TEST_P(VRLRemoteControlVolume, SetsTheApplicationVolumeAsTheSliderDoes)
{
    FakeTransport host;
    platform::RemoteControlEvent event{RemoteControlEventType::RemoteControl, RemoteControlSubtype::ChangeVolume};
    event.volume = GetParam().volume;
    VRLRemoteControlEventHandler::remoteControlReceivedWithEvent(event, host, 200.0);
    EXPECT_EQ(host.calls, std::vector<std::string>{"volume " + std::to_string(GetParam().dB)});
    // Silence is left out of the way back. For the other rows the result is compared with the
    // clamped volume, so an event of 1.5 must come back as 1.0.
    if (GetParam().dB > -200.0f) {
        EXPECT_NEAR(VRLRemoteControlEventHandler::volumeForMasterVolume(GetParam().dB),
                    std::clamp(GetParam().volume, 0.0, 1.0), 1e-6);
    }
}

// Half gives 30 * 0.5 - 30 = -15 dB and Tenth gives 3 - 30 = -27 dB. Zero is a case of its own, as
// the formula alone would give -30 dB, and AboveFull is limited to 1.0 first, or it would ask for
// +15 dB.
INSTANTIATE_TEST_SUITE_P(Levels, VRLRemoteControlVolume,
                         ::testing::Values(VolumeCase{"Full", 1.0, 0.0f}, VolumeCase{"Half", 0.5, -15.0f},
                                           VolumeCase{"Tenth", 0.1, -27.0f}, VolumeCase{"Zero", 0.0, -200.0f},
                                           VolumeCase{"AboveFull", 1.5, 0.0f}),
                         testsupport::byLabel);

TEST(VRLRemoteControlEventHandler, VolumeIsLeftToTheSystemWhileTheApplicationVolumeIsOff)
{
    FakeTransport host;
    host.volumeEnabled = false;
    platform::RemoteControlEvent event{RemoteControlEventType::RemoteControl, RemoteControlSubtype::ChangeVolume};
    event.volume = 0.5;
    VRLRemoteControlEventHandler::remoteControlReceivedWithEvent(event, host, 200.0);
    EXPECT_TRUE(host.calls.empty());
    // The way back is limited to 0..1 as well: -40 dB would otherwise give (-40 + 30) / 30, below
    // 0, and 6 dB would give 36 / 30 = 1.2.
    EXPECT_DOUBLE_EQ(VRLRemoteControlEventHandler::volumeForMasterVolume(-40.0f), 0.0);
    EXPECT_DOUBLE_EQ(VRLRemoteControlEventHandler::volumeForMasterVolume(6.0f), 1.0);
}

// The fake starts out stopped, and the first event still sends "status 2". Stop has no check of
// the current status, unlike play and pause, which stay quiet when there is nothing to change.
TEST(VRLRemoteControlEventHandler, StopStopsWhateverTheState)
{
    FakeTransport host;
    send(host, RemoteControlSubtype::Stop);
    host.playing = true;
    send(host, RemoteControlSubtype::Stop);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"status 2", "status 2"}));
}

struct PreviousCase {
    const char* label;
    double position;
    bool hasPrevious;
    std::vector<std::string> calls;
};

class VRLRemoteControlPrevious : public ::testing::TestWithParam<PreviousCase>
{
};

TEST_P(VRLRemoteControlPrevious, RestartsOrGoesBack)
{
    FakeTransport host;
    host.position = GetParam().position;
    host.hasPrevious = GetParam().hasPrevious;
    send(host, RemoteControlSubtype::PreviousTrack);
    EXPECT_EQ(host.calls, GetParam().calls);
}

// The rule changes between 3.9 s and 4.0 s: before that the handler goes back a song, from there
// on it restarts the current one without trying to go back. With no previous song at 1.0 s,
// selectPreviousSong returns false and the restart follows as the fallback.
INSTANTIATE_TEST_SUITE_P(Positions, VRLRemoteControlPrevious,
                         ::testing::Values(PreviousCase{"At3s9", 3.9, true, {"previous skip"}},
                                           PreviousCase{"At4s", 4.0, true, {"restart"}},
                                           PreviousCase{"NoPreviousSong", 1.0, false, {"previous skip", "restart"}}),
                         testsupport::byLabel);

TEST(VRLRemoteControlEventHandler, NextAndPreviousAreIgnoredDuringAnAudition)
{
    FakeTransport host;
    host.audition = VRLAuditionMode::Backward;
    send(host, RemoteControlSubtype::NextTrack);
    send(host, RemoteControlSubtype::PreviousTrack);
    EXPECT_TRUE(host.calls.empty());
    // Ending the audition on the same host shows that it alone held the events back.
    host.audition = VRLAuditionMode::None;
    send(host, RemoteControlSubtype::NextTrack);
    EXPECT_EQ(host.calls, std::vector<std::string>{"next skip"});
}

TEST(VRLRemoteControlEventHandler, SeeksOtherTypesAndNewPositions)
{
    FakeTransport host;
    for (auto subtype : {RemoteControlSubtype::BeginSeekingBackward, RemoteControlSubtype::EndSeekingBackward,
                         RemoteControlSubtype::BeginSeekingForward, RemoteControlSubtype::EndSeekingForward})
        send(host, subtype);
    // On this stopped host a Play or Stop of type RemoteControl would cause a call, so the empty
    // list shows that the event type is checked before the subtype.
    send(host, RemoteControlSubtype::Play, 0.0, RemoteControlEventType::Motion);
    send(host, RemoteControlSubtype::Stop, 0.0, RemoteControlEventType::Touches);
    EXPECT_TRUE(host.calls.empty());
    // 50 s of 200 s is the fraction 0.25. 500 s would be 2.5 and is limited to 1.0, the end of the
    // song.
    send(host, RemoteControlSubtype::ChangePlaybackPosition, 50.0);
    send(host, RemoteControlSubtype::ChangePlaybackPosition, 500.0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"position 0.250000", "position 1.000000"}));
    // Without a known length there is nothing to move within.
    VRLRemoteControlEventHandler::remoteControlReceivedWithEvent(
        {RemoteControlEventType::RemoteControl, RemoteControlSubtype::ChangePlaybackPosition, 5.0}, host, 0.0);
    // Still the two calls from above: a length of 0 adds none, as no fraction can be worked out
    // from it.
    EXPECT_EQ(host.calls.size(), 2u);
}

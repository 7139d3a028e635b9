#include "app/services/VRLRemoteControlEventHandler.h"

#include <gtest/gtest.h>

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
    void setPlayerStatus(int status) override
    {
        calls.push_back("status " + std::to_string(status));
        playing = status == 0;
    }
    int getAuditionMode() override { return audition; }
    bool selectNextSong(bool skip) override
    {
        calls.push_back(std::string("next ") + (skip ? "skip" : "noskip"));
        return true;
    }
    bool selectPreviousSong(bool skip) override
    {
        calls.push_back(std::string("previous ") + (skip ? "skip" : "noskip"));
        return hasPrevious;
    }
    double getPlayPosition() override { return position; }
    void restartCurrentSong() override { calls.push_back("restart"); }
    void setPlayPosition(double fraction) override { calls.push_back("position " + std::to_string(fraction)); }

    bool playing = false;
    int audition = 0;
    bool hasPrevious = true;
    double position = 0.0;
    std::vector<std::string> calls;
};

void send(FakeTransport& host, RemoteControlSubtype subtype, double position = 0.0,
          RemoteControlEventType type = RemoteControlEventType::RemoteControl)
{
    VRLRemoteControlEventHandler::remoteControlReceivedWithEvent({type, subtype, position}, host, 200.0);
}

} // namespace

TEST(VRLRemoteControlEventHandler, PlayPauseAndToggleAllToggle)
{
    for (auto subtype :
         {RemoteControlSubtype::Play, RemoteControlSubtype::Pause, RemoteControlSubtype::TogglePlayPause}) {
        FakeTransport host;
        host.playing = true;
        send(host, subtype);
        send(host, subtype);
        EXPECT_EQ(host.calls, (std::vector<std::string>{"status 1", "status 0"}));
    }
}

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

INSTANTIATE_TEST_SUITE_P(Positions, VRLRemoteControlPrevious,
                         ::testing::Values(PreviousCase{"At3s9", 3.9, true, {"previous skip"}},
                                           PreviousCase{"At4s", 4.0, true, {"restart"}},
                                           PreviousCase{"NoPreviousSong", 1.0, false, {"previous skip", "restart"}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(VRLRemoteControlEventHandler, NextAndPreviousAreIgnoredDuringAnAudition)
{
    FakeTransport host;
    host.audition = 6;
    send(host, RemoteControlSubtype::NextTrack);
    send(host, RemoteControlSubtype::PreviousTrack);
    EXPECT_TRUE(host.calls.empty());
    host.audition = 0;
    send(host, RemoteControlSubtype::NextTrack);
    EXPECT_EQ(host.calls, std::vector<std::string>{"next skip"});
}

TEST(VRLRemoteControlEventHandler, SeeksOtherTypesAndNewPositions)
{
    FakeTransport host;
    for (auto subtype : {RemoteControlSubtype::BeginSeekingBackward, RemoteControlSubtype::EndSeekingBackward,
                         RemoteControlSubtype::BeginSeekingForward, RemoteControlSubtype::EndSeekingForward})
        send(host, subtype);
    send(host, RemoteControlSubtype::Play, 0.0, RemoteControlEventType::Motion);
    send(host, RemoteControlSubtype::Stop, 0.0, RemoteControlEventType::Touches);
    EXPECT_TRUE(host.calls.empty());
    send(host, RemoteControlSubtype::ChangePlaybackPosition, 50.0);
    send(host, RemoteControlSubtype::ChangePlaybackPosition, 500.0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"position 0.250000", "position 1.000000"}));
    // Without a known length there is nothing to move within.
    VRLRemoteControlEventHandler::remoteControlReceivedWithEvent(
        {RemoteControlEventType::RemoteControl, RemoteControlSubtype::ChangePlaybackPosition, 5.0}, host, 0.0);
    EXPECT_EQ(host.calls.size(), 2u);
}

// The output let go while nothing plays (the application in the background): the card is free for other
// programs, and the next play takes it again; when another program holds it by then, the play request says so
// and the host stays stopped instead of claiming to play into nothing.
#include "tests/app/host/HostTestSupport.h"

#include "engine/player/players/CAudioFilePlayerBase.h"

using namespace hosttest;

namespace
{

const std::string kSong = "Songs/tone.wav";

class VRLHostReleasedOutput : public HostSuite<VRLHostReleasedOutput>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / kSong, 24, 44100.0, 8.0, 1000.0);
    }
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

} // namespace

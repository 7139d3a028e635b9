// The host with its players' threads and the render thread running (TSan in CI): track moves handed from the
// player thread to the main thread while the main thread keeps using the host, quality changes and mode changes
// during playback, and the move on from a gapless album's file cut short while the thread that read it ends.
#include "tests/app/host/HostTestSupport.h"

#include "engine/player/players/CAudioFilePlayerBase.h"
#include "engine/player/transport/CAudioFileTransportListener.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/session/AudioSession.h"

#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <utility>

using namespace hosttest;

namespace
{

const std::vector<std::string> kAlbum = {"Album/01.wav", "Album/02.wav", "Album/03.wav", "Album/04.wav"};
const std::vector<std::string> kSingles = {"Singles/a.wav", "Singles/b.wav", "Singles/c.wav"};
// An album of two FLAC files (3 s of 1 kHz, 24-bit stereo, 44.1 kHz), the first cut to 55 % of its bytes.
const std::vector<std::string> kCutAlbum = {"CutAlbum/c1.flac", "CutAlbum/c2.flac"};

/// The cut album, made by sox and flac and tagged as one album.
void writeCutAlbum(const std::filesystem::path& documents)
{
    const testsupport::TempDir scratch;
    const auto wav = scratch.file("tone.wav");
    ASSERT_EQ(testsupport::runCommand("sox -n -r 44100 -b 24 -c 2 " + testsupport::shellQuoted(wav) +
                                      " synth 3 sine 1000 vol 0.5"),
              0);
    for (size_t i = 0; i < kCutAlbum.size(); ++i) {
        const auto flac = documents / kCutAlbum[i];
        std::filesystem::create_directories(flac.parent_path());
        const std::string number = std::to_string(i + 1);
        ASSERT_EQ(testsupport::runCommand("flac --totally-silent -f -T ALBUM=Cut -T ARTIST=Tester -T TITLE=Track" +
                                          number + " -T TRACKNUMBER=" + number + " -o " +
                                          testsupport::shellQuoted(flac) + " " + testsupport::shellQuoted(wav)),
                  0);
    }
    const auto first = documents / kCutAlbum[0];
    std::filesystem::resize_file(first, std::filesystem::file_size(first) * 55 / 100);
}

/// Holds the player's thread in its end-of-input event, called after the host's: the thread has let go of its
/// input there and told the host, which attaches the next file, but has not yet ended. The hold lasts until the
/// thread is asked to stop, or until an input is attached again and has had a moment to get a thread of its own
/// (the host's move on was too late or never came: the thread then ends and the round shows what follows).
class HoldAtEndOfInput : public CAudioFileTransportListener
{
public:
    void endOfInputReached(CAudioFileTransport* transport) override
    {
        auto* player = dynamic_cast<CAudioFilePlayerBase*>(transport);
        if (player == nullptr)
            return;
        holds.fetch_add(1);
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
        std::optional<Clock::time_point> attached;
        while (!player->threadShouldExit() && Clock::now() < deadline) {
            if (player->hasInput()) {
                if (!attached)
                    attached = Clock::now();
                else if (Clock::now() - *attached > std::chrono::milliseconds(200))
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::atomic<int> holds{0};
};

class VRLHostThreads : public HostSuite<VRLHostThreads>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        for (size_t i = 0; i < kAlbum.size(); ++i)
            writeToneWav(documents / kAlbum[i], 24, 44100.0, 0.3, 400.0 + 100.0 * static_cast<double>(i));
        for (size_t i = 0; i < kSingles.size(); ++i)
            writeToneWav(documents / kSingles[i], 16, 48000.0, 0.25, 900.0 + 100.0 * static_cast<double>(i));
        writeCutAlbum(documents);
    }

protected:
    /// Pumps the main queue until the host leaves playing, using the host from the main thread all along.
    void playWhileUsing(VRLHost& h, const std::function<void(int)>& everyPass = nullptr)
    {
        int pass = 0;
        ASSERT_TRUE(pumpUntil(
            [&] {
                EXPECT_GE(h.getPlayPosition(), 0.0);
                (void)h.isPlaying();
                (void)h.getCurrentSongIdentifier();
                h.setMasterVolume(pass % 2 == 0 ? 0.0f : -1.0f);
                h.setEQBandGain(static_cast<float>(pass % 3), pass % 10);
                if (everyPass)
                    everyPass(pass);
                ++pass;
                return h.getPlayerStatus() != VRLPlayerStatus::Play;
            },
            20.0));
        pump();
    }
};

TEST_F(VRLHostThreads, GaplessAlbumMovesOnFromThePlayerThreadWhileMainUsesTheHost)
{
    VRLHost& h = rig.up();
    h.setMasterVolumeEnabled(true);
    const auto album = songEntries(kAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    ASSERT_TRUE(h.playSong(album[0], false));
    ASSERT_EQ(h.getSongFiles().size(), kAlbum.size());
    pump(); // the load's own announcement
    NotificationLog log({VRLHost::curPlayTrackChangedNotification});
    h.setPlayerStatus(VRLPlayerStatus::Play);
    playWhileUsing(h);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause) << "the end of the list: the first song, paused";
    EXPECT_EQ(log.count(VRLHost::curPlayTrackChangedNotification), static_cast<int>(kAlbum.size()))
        << "three moves inside the song, then the first song loaded again";
}

TEST_F(VRLHostThreads, QualityChangesWhileRendering)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    playWhileUsing(h, [&h](int pass) {
        if (pass % 5 == 0)
            h.setHighQualityConversion(!h.isHighQualityConversion());
    });
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
}

TEST_F(VRLHostThreads, ShuffleChosenDuringAGaplessSongStopsItAndMovesOn)
{
    VRLHost& h = rig.up();
    const auto album = songEntries(kAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    ASSERT_TRUE(h.playSong(album[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    h.setPlayerMode(VRLPlayerMode::Shuffle);
    playWhileUsing(h);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_FALSE(h.isPlaying());
}

TEST_F(VRLHostThreads, StopsAndReloadsWhilePlaying)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(h.playSong(list[static_cast<size_t>(round) % list.size()], false));
        h.setPlayerStatus(VRLPlayerStatus::Play);
        pump(0.01 * round);
        if (round % 2 == 0)
            h.setPlayerStatus(VRLPlayerStatus::Stop);
        else
            h.selectNextSong(true);
    }
    h.setPlayerStatus(VRLPlayerStatus::Stop);
    pump();
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Stop);
}

// ---- A gapless album whose first file was cut short ----

/// Times real time the cut album plays at: each round plays 4.5 s of music (at the route's own 32 times, a round
/// took twice as long).
constexpr double kCutAlbumPacing = 128.0;

struct CutAlbumCase {
    const char* name;
    bool dsdOutput; // the PCM album to the DSD-output player (through the modulator)
    int rounds;
};

void PrintTo(const CutAlbumCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLHostCutAlbumThreads : public VRLHostThreads, public ::testing::WithParamInterface<CutAlbumCase>
{
protected:
    /// Pumps the main queue until the list has played to its end; false once playback shows no progress for
    /// three seconds (neither the file nor the position in it changes), however slow the machine.
    static bool playsToTheListEnd(VRLHost& h, uint64_t listEnds)
    {
        using Clock = std::chrono::steady_clock;
        Clock::time_point lastChange = Clock::now();
        std::pair<int, double> last{-1, -1.0};
        bool ended = false;
        pumpUntil(
            [&] {
                ended = h.getListEndCount() != listEnds;
                const std::pair<int, double> now{h.getCurrentTrack(), h.getPlayPosition()};
                if (now != last) {
                    last = now;
                    lastChange = Clock::now();
                }
                return ended || Clock::now() - lastChange > std::chrono::seconds(3);
            },
            600.0);
        return ended;
    }
};

// The album plays through, round after round: where the cut file's data ends the player's thread lets go of its
// input and tells the host, which goes on into the second file at once, while that thread may still be ending.
// Each round holds the thread right there, so each meets that moment: the second file must play to the end of the
// list, which loads the album again, paused. (The thread had been left running unseen: the next file's attach
// started no thread, and the album stalled in silence with the status still playing.)
TEST_P(VRLHostCutAlbumThreads, TheSecondFileFollowsTheCutOneEveryTime)
{
    const CutAlbumCase& c = GetParam();
    // Lives as long as the program: the host's players keep their listeners until they go.
    static HoldAtEndOfInput hold;
    session::AudioSession::sharedInstance().setPacingSpeed(kCutAlbumPacing);
    VRLHost& h = rig.up();
    const auto album = songEntries(kCutAlbum, VRLSongListTypeAlbum);
    ASSERT_NE(album[0].songID, 0u);
    h.setSongList(album);
    ASSERT_TRUE(h.playSong(album[0], false));
    ASSERT_EQ(h.getSongFiles().size(), kCutAlbum.size()) << "the two files play as one gapless song";
    if (c.dsdOutput) {
        h.setSynchronizeSampleRate(false);
        h.applyOutputSampleRate(2822400.0);
        ASSERT_EQ(h.getOutputMode(), VRLOutputMode::Dsd);
    }
    h.getCurrentPlayer()->addListener(&hold);

    for (int round = 0; round < c.rounds; ++round) {
        const int holdsBefore = hold.holds.load();
        const uint64_t listEnds = h.getListEndCount();
        ASSERT_TRUE(h.playSong(album[0], false));
        h.setPlayerStatus(VRLPlayerStatus::Play);
        ASSERT_TRUE(playsToTheListEnd(h, listEnds))
            << "round " << round << ": stalled in file " << h.getCurrentTrack() << " at " << h.getPlayPosition()
            << " s, status " << static_cast<int>(h.getPlayerStatus()) << ", player thread "
            << (h.getCurrentPlayer()->isThreadRunning() ? "running" : "gone");
        EXPECT_EQ(hold.holds.load(), holdsBefore + 1) << "round " << round << ": the cut file's data ended once";
        EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause) << "round " << round;
        ASSERT_EQ(h.getOutputMode(), c.dsdOutput ? VRLOutputMode::Dsd : VRLOutputMode::Pcm);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, VRLHostCutAlbumThreads,
                         ::testing::Values(CutAlbumCase{"PcmOutput", false, 12}, CutAlbumCase{"DsdOutput", true, 2}),
                         testsupport::byName);

} // namespace

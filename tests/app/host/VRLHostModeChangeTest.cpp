// A gapless album whose play mode changes while it plays, heard through ALSA's file plugin: the files are longer
// than the player reads ahead, so the change lands while the reads are still inside the playing file. Leaving list
// order lets the playing file play to its last sample (and no further); coming back to it joins the next file on
// without a gap, also after the reads had already stopped at the end of the playing file.
#include "tests/app/host/HostTestSupport.h"

#include "engine/player/players/CAudioFilePlayerPcmOutputX.h"
#include "tests/support/ParamName.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace hosttest;

namespace
{

const std::vector<std::string> kLongAlbum = {"Long/01.wav", "Long/02.wav", "Long/03.wav"};
constexpr double kRate = 44100.0;
constexpr double kFileSeconds = 30.0; // longer than the player's read-ahead
constexpr size_t kFileFrames = static_cast<size_t>(kRate * kFileSeconds);
// Frames compared on each side of a file boundary: more than the look-ahead that an early stop used to cut.
constexpr size_t kEdgeFrames = 8192;

/// Deterministic noise, different for each file, so that a stretch of samples is found in one place only.
std::vector<int32_t> noiseSamples(uint32_t seed)
{
    std::vector<int32_t> samples(kFileFrames * 2);
    uint32_t state = seed * 2654435761u + 1u;
    for (int32_t& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = static_cast<int32_t>(static_cast<int16_t>(state >> 16)) / 4; // about -12 dBFS at most
    }
    return samples;
}

/// The captured words a 16-bit sample becomes at 0 dB: the sample in the upper half of the word.
std::vector<int32_t> asCaptured(const std::vector<int32_t>& samples, size_t from, size_t count)
{
    std::vector<int32_t> words;
    for (size_t i = from; i < from + count; ++i)
        words.push_back(static_cast<int32_t>(static_cast<uint32_t>(samples[i]) << 16));
    return words;
}

/// Where `pattern` stands in `haystack`, sample for sample; -1 when nowhere.
int64_t findPattern(const std::vector<int32_t>& haystack, const std::vector<int32_t>& pattern)
{
    if (pattern.empty() || haystack.size() < pattern.size())
        return -1;
    for (size_t i = 0; i + pattern.size() <= haystack.size(); i += 2) {
        if (haystack[i] != pattern[0] || haystack[i + 1] != pattern[1])
            continue;
        if (std::equal(pattern.begin(), pattern.end(), haystack.begin() + static_cast<std::ptrdiff_t>(i)))
            return static_cast<int64_t>(i);
    }
    return -1;
}

std::vector<int32_t> capturedWords(const testsupport::SessionRoute& route)
{
    const std::vector<uint8_t> bytes = route.captured();
    std::vector<int32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = testsupport::wordAt(bytes, i * 4);
    return words;
}

class VRLHostModeChangeTest : public HostSuite<VRLHostModeChangeTest>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        for (size_t i = 0; i < kLongAlbum.size(); ++i) {
            testsupport::WavFmt fmt;
            fmt.channels = 2;
            fmt.sampleRate = static_cast<uint32_t>(kRate);
            fmt.bitsPerSample = 16;
            const testsupport::Bytes bytes =
                testsupport::makeWav(fmt, testsupport::packPcmLE(noiseSamples(static_cast<uint32_t>(i)), 16));
            std::filesystem::create_directories((documents / kLongAlbum[i]).parent_path());
            ASSERT_TRUE(testsupport::writeFile(documents / kLongAlbum[i], bytes.data(), bytes.size()));
        }
    }

protected:
    /// The end of file 0 followed at once by the start of file 1, as a gapless join sounds.
    static std::vector<int32_t> joinOfFirstTwoFiles()
    {
        std::vector<int32_t> join = asCaptured(noiseSamples(0), (kFileFrames - kEdgeFrames) * 2, kEdgeFrames * 2);
        const std::vector<int32_t> head = asCaptured(noiseSamples(1), 0, kEdgeFrames * 2);
        join.insert(join.end(), head.begin(), head.end());
        return join;
    }
    static std::vector<int32_t> tailOfFirstFile()
    {
        return asCaptured(noiseSamples(0), (kFileFrames - kEdgeFrames) * 2, kEdgeFrames * 2);
    }
};

struct ModeChangeCase {
    const char* label;
    VRLPlayerMode loadedIn;  ///< the mode the album was loaded in
    VRLPlayerMode changedTo; ///< the mode chosen while file 0 plays
    double changeAt;         ///< seconds into file 0
    bool joinsFile1;         ///< file 1 follows file 0 without a gap
};

class VRLHostModeChange : public VRLHostModeChangeTest, public ::testing::WithParamInterface<ModeChangeCase>
{
};

TEST_P(VRLHostModeChange, PlayingFileEndsWhereTheNewModeSays)
{
    const ModeChangeCase& c = GetParam();
    VRLHost& h = rig.up();
    const auto album = songEntries(kLongAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    h.setPlayerMode(c.loadedIn);
    ASSERT_TRUE(h.playSong(album[0], false));
    ASSERT_EQ(h.getSongFiles().size(), 3u) << "the album loads as one gapless song in every mode";
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() >= c.changeAt; }, 30.0));
    ASSERT_EQ(h.getCurrentTrack(), 0);
    h.setPlayerMode(c.changedTo);

    // Until file 0 is over and something else plays (or, in a one-song mode, playback stopped at its end).
    ASSERT_TRUE(pumpUntil(
        [&] {
            return h.getPlayerStatus() == VRLPlayerStatus::Stop ||
                   (h.getCurrentSongIdentifier().songID != album[0].songID && h.getPlayPosition() >= 0.5);
        },
        30.0));
    h.setPlayerStatus(VRLPlayerStatus::Stop);
    pump();

    const std::vector<int32_t> captured = capturedWords(rig.route);
    EXPECT_GE(findPattern(captured, tailOfFirstFile()), 0) << "file 0 plays to its last sample";
    EXPECT_EQ(findPattern(captured, joinOfFirstTwoFiles()) >= 0, c.joinsFile1);
}

INSTANTIATE_TEST_SUITE_P(Switches, VRLHostModeChange,
                         ::testing::Values(ModeChangeCase{"ListOrderToShuffleEarly", VRLPlayerMode::ListOrder,
                                                          VRLPlayerMode::Shuffle, 1.0, false},
                                           ModeChangeCase{"ListOrderToRepeatOneShuffledEarly", VRLPlayerMode::ListOrder,
                                                          VRLPlayerMode::OneShuffledSong, 1.0, false},
                                           ModeChangeCase{"ShuffleToListOrderEarly", VRLPlayerMode::Shuffle,
                                                          VRLPlayerMode::ListOrder, 1.0, true},
                                           ModeChangeCase{"ShuffleToListOrderAfterTheReadsEndedTheFile",
                                                          VRLPlayerMode::Shuffle, VRLPlayerMode::ListOrder, 12.0, true},
                                           ModeChangeCase{"OneSongToListOrderEarly", VRLPlayerMode::OneSong,
                                                          VRLPlayerMode::ListOrder, 1.0, true}),
                         testsupport::byLabel);

TEST_F(VRLHostModeChangeTest, OutsideListOrderTheTappedFileIsTheWholeSong)
{
    // Repeat off in one-song mode: the tapped file plays to its end and playback stops there, on that file.
    VRLHost& h = rig.up();
    const auto album = songEntries(kLongAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    h.setPlayerMode(VRLPlayerMode::OneSong);
    ASSERT_TRUE(h.playSong(album[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() == VRLPlayerStatus::Stop; }, 30.0));
    pump();
    EXPECT_EQ(h.getCurrentTrack(), 0);
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, album[0].songID);
    const std::vector<int32_t> captured = capturedWords(rig.route);
    EXPECT_GE(findPattern(captured, tailOfFirstFile()), 0) << "the file plays to its last sample";
    EXPECT_LT(findPattern(captured, asCaptured(noiseSamples(1), 0, kEdgeFrames * 2)), 0) << "and no further";
}

} // namespace

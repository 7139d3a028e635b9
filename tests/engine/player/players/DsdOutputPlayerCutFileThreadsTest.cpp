// The DSD-output player on real files, read through the same readers the host uses: a DSF or DSDIFF song whose file
// is cut short while it plays, and a seek that comes as the player thread finds what the file still held played out.
#include "engine/player/players/CAudioFilePlayerDsdOutputX.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "tests/engine/foundation/song/SongTestFixtures.h"
#include "tests/engine/player/support/PlayerTestHarness.h"
#include "tests/engine/player/support/PlayerTestInput.h"
#include "tests/support/DsdiffWriter.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>
#include <utility>

using namespace playertest;

namespace dsdplayercutfiletest
{

constexpr double kDsd64 = 2822400.0;
constexpr int64_t kBlock = 4096; // one-bit samples per block: 512 bytes
// The song: one second of bytes that name their place. The file is cut to 34 whole DSF block groups (4096 bytes per
// channel each), 0.39 s, after the reader opened it, so the data ends early.
constexpr int64_t kSongBytes = 352800;
constexpr int64_t kKeptBytes = 34 * 4096;
constexpr double kSeekTarget = 0.15; // byte 52920, inside what the file still holds

int64_t bytesPer(double seconds)
{
    return static_cast<int64_t>(kDsd64 * seconds / 8);
}

std::vector<uint8_t> sourceBytes(int64_t firstByte, int64_t count, unsigned ch)
{
    std::vector<uint8_t> out(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = PlayerTestInput::dsdPatternByte(firstByte + i, ch);
    return out;
}

/// Writes the song as DSF or DSDIFF, opens it with the host's reader and cuts the file to kKeptBytes per channel.
std::unique_ptr<CAudioFileReadBase> openCutSong(const std::filesystem::path& path, bool dsdiff)
{
    const std::vector<std::vector<uint8_t>> dsd = {sourceBytes(0, kSongBytes, 0), sourceBytes(0, kSongBytes, 1)};
    uintmax_t keptSize = 0;
    if (dsdiff) {
        testsupport::DsdiffSpec spec;
        spec.dsd = dsd;
        if (!testsupport::writeDsdiff(path, spec))
            return nullptr;
        // The sound data ends the file, its bytes interleaved by channel.
        keptSize = std::filesystem::file_size(path) - 2 * (kSongBytes - kKeptBytes);
    } else {
        testsupport::DsfSpec spec;
        spec.sampleCount = kSongBytes * 8;
        spec.dsd = dsd;
        if (!testsupport::writeDsf(path, spec))
            return nullptr;
        keptSize = 92 + 2 * kKeptBytes; // the header chunks, then the block groups
    }
    std::unique_ptr<CAudioFileReadBase> reader(createAudioFileRead(songtest::wide(path)));
    if (reader)
        std::filesystem::resize_file(path, keptSize);
    return reader;
}

/// The player with a hook into the moment its thread has found an input that ended early played out, before it
/// looks at the end again under the locks and lets go of the input, and a count of those looks.
class DsdPlayerUnderTest : public CAudioFilePlayerDsdOutputX
{
public:
    using CAudioFilePlayerDsdOutputX::CAudioFilePlayerDsdOutputX;

    /// Called once, on the player thread, the first time it is about to let go of the input (set before attach).
    std::function<void()> atPlayedOut;
    std::atomic<int> looks{0};

protected:
    bool releaseInputAtEndOfData() override
    {
        if (atPlayedOut)
            std::exchange(atPlayedOut, nullptr)();
        const bool released = CAudioFilePlayerDsdOutputX::releaseInputAtEndOfData();
        looks.fetch_add(1);
        return released;
    }
};

struct CutSongSeekCase {
    const char* name;
    bool dsdiff;
    /// The render thread has taken the seek from the pool and handed it to the player thread before that thread
    /// looks again; otherwise the seek still waits in the pool then.
    bool handedOver;
};

void PrintTo(const CutSongSeekCase& c, std::ostream* os)
{
    *os << c.name;
}

class DsdPlayerCutFileThreads : public ::testing::TestWithParam<CutSongSeekCase>
{
protected:
    void SetUp() override
    {
        player = std::make_unique<DsdPlayerUnderTest>(2, &listener);
        player->addListener(&listener);
        player->setOutputSampleRate(static_cast<float>(kDsd64));
    }
    // The player goes first: the reader it plays outlives it, as the host detaches before closing its readers.
    void TearDown() override { player.reset(); }

    testsupport::TempDir dir;
    std::unique_ptr<CAudioFileReadBase> reader;
    RecordingListener listener;
    std::unique_ptr<DsdPlayerUnderTest> player;
};

// The file of the song playing was cut short; the player has played what it still held and muted, and its thread is
// about to let go of the input when a seek comes from the control thread. The DSD-output player queues the seek for
// the render thread, which carries it out behind the mute and hands the input's seek back to the player thread, so
// the input still stands at the end of its data when the player thread looks again. The seek wins all the same: the
// song plays again from the seek's target to where its data ends, and only then is the end reported, once.
TEST_P(DsdPlayerCutFileThreads, ASeekQueuedAsTheCutSongIsPlayedOutPlaysItAgainFromTheTarget)
{
    const CutSongSeekCase c = GetParam();
    reader = openCutSong(dir.file(c.dsdiff ? "cut.dff" : "cut.dsf"), c.dsdiff);
    ASSERT_TRUE(reader);
    struct Handshake {
        std::atomic<bool> reached{false};
        std::atomic<bool> sought{false};
    };
    const auto handshake = std::make_shared<Handshake>();
    player->atPlayedOut = [handshake] {
        handshake->reached.store(true);
        waitFor([&] { return handshake->sought.load(); });
    };
    player->attachInput(reader.get());
    player->play();
    DsdRenderer r(*player, 2, kBlock);
    const bool reached = r.renderUntil([&] { return handshake->reached.load(); });
    const size_t seekAt = r.channel(0).size();
    const int64_t endOfData = reader->getPosition();
    bool handedOver = false;
    if (reached) {
        player->locate(kSeekTarget);
        // Settling: the render thread took the seek from the pool and counted it for the player thread.
        if (c.handedOver)
            handedOver = r.renderUntil([&] { return player->isSettling(); });
    }
    handshake->sought.store(true);
    ASSERT_TRUE(reached) << "the player never found the cut song played out";
    ASSERT_EQ(handedOver, c.handedOver) << "the render thread did not take the seek";
    ASSERT_TRUE(waitFor([&] { return player->looks.load() > 0; }));
    EXPECT_TRUE(player->hasInput()) << "the player let go of the input with a seek on its way";
    EXPECT_EQ(listener.endOfInput.load(), 0);
    // While the seek is on its way, the player thread waits a pass of its loop between its looks (about ten in this
    // time) rather than looking again at once, over and over.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LT(player->looks.load(), 30);
    EXPECT_TRUE(player->hasInput());

    ASSERT_TRUE(r.renderUntil([&] { return listener.endOfInput.load() > 0; })) << "the end is never reported";
    // The song came again after the seek, from its target on: bit for bit from the end of the unmute ramp up to the
    // output stage's delay line (1026 bytes) and a block before the data ran out; nothing from before the target.
    const int64_t probe = bytesPer(0.3);
    const int64_t found = findBytes(r.channel(0), sourceBytes(probe, 64, 0), seekAt);
    ASSERT_GE(found, 0) << "the song did not play again after the seek";
    const int64_t offset = found - probe;
    int64_t errors = 0;
    for (int64_t b = bytesPer(kSeekTarget + 0.1); b < kKeptBytes - 1026 - 512; ++b)
        for (unsigned ch = 0; ch < 2; ++ch) {
            const auto at = static_cast<size_t>(b + offset);
            errors += at >= r.channel(ch).size() || r.channel(ch)[at] != PlayerTestInput::dsdPatternByte(b, ch);
        }
    EXPECT_EQ(errors, 0);
    EXPECT_LT(findBytes(r.channel(0), sourceBytes(bytesPer(kSeekTarget - 0.05), 64, 0), seekAt), 0)
        << "the song played again from before the seek's target";
    EXPECT_EQ(reader->getPosition(), endOfData) << "the input stands where its data ended, as it did before the seek";
    EXPECT_FALSE(player->hasInput());
    EXPECT_TRUE(waitFor([&] { return !player->isThreadRunning(); }));
    EXPECT_EQ(listener.endOfInput.load(), 1);
    EXPECT_EQ(listener.stopped.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, DsdPlayerCutFileThreads,
                         ::testing::Values(CutSongSeekCase{"DsfSeekInThePool", false, false},
                                           CutSongSeekCase{"DsfSeekHandedToThePlayerThread", false, true},
                                           CutSongSeekCase{"DsdiffSeekInThePool", true, false},
                                           CutSongSeekCase{"DsdiffSeekHandedToThePlayerThread", true, true}),
                         testsupport::byName);

} // namespace dsdplayercutfiletest

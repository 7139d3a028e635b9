// The end of a list with the equaliser on: after the last sample of the music the output is the equaliser's own
// tail, continuous and decaying, and nothing else follows (no stretch of zeros that cuts the tail and lets it
// resume, no burst when the first song is loaded again). What the card is given is captured by ALSA's file plugin
// and compared with the same equaliser run offline over the song followed by silence.
#include "tests/app/host/HostTestSupport.h"

#include "engine/dsp/dynamics/DynamicControlForPlayer.h"
#include "tests/support/ParamName.h"

#include <algorithm>
#include <array>
#include <cstdio>

using namespace hosttest;

namespace
{

constexpr double kTailRate = 44100.0;
constexpr double kTailSeconds = 2.0;
constexpr double kTailToneHz = 64.0;
constexpr double kTailAmplitude = 0.25; // the boost of a preset stays below full scale
const std::string kTailSong = "Tail/sine64.wav";

/// The song's samples: a 64 Hz sine that starts and ends on a zero crossing (128 whole periods), both channels.
std::vector<float> tailSongSamples()
{
    const auto frames = static_cast<size_t>(kTailRate * kTailSeconds);
    std::vector<float> x(frames);
    for (size_t i = 0; i < frames; ++i)
        x[i] = static_cast<float>(kTailAmplitude *
                                  std::sin(2.0 * M_PI * kTailToneHz * static_cast<double>(i) / kTailRate));
    return x;
}

struct TailCase {
    const char* name;
    std::array<float, 10> bands; // dB, 32 Hz ... 16 kHz
};

class VRLHostSongEndTail : public HostSuite<VRLHostSongEndTail>, public ::testing::WithParamInterface<TailCase>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        const std::vector<float> mono = tailSongSamples();
        std::vector<float> interleaved;
        for (float v : mono) {
            interleaved.push_back(v);
            interleaved.push_back(v);
        }
        testsupport::WavFmt fmt;
        fmt.formatTag = 3;
        fmt.channels = 2;
        fmt.sampleRate = static_cast<uint32_t>(kTailRate);
        fmt.bitsPerSample = 32;
        const testsupport::Bytes bytes = testsupport::makeWav(fmt, testsupport::packFloatLE(interleaved));
        std::filesystem::create_directories((documents / kTailSong).parent_path());
        ASSERT_TRUE(testsupport::writeFile(documents / kTailSong, bytes.data(), bytes.size()));
    }
};

/// The song followed by `silence` frames, through the player's chain (equaliser at the given bands) offline.
std::vector<float> offlineTailChain(const std::array<float, 10>& bands, size_t silence)
{
    DynamicControlForPlayer chain(1);
    chain.setSampleRate(static_cast<uint64_t>(kTailRate));
    for (unsigned b = 0; b < bands.size(); ++b)
        chain.setEqBandGain(b, bands[b]);
    std::vector<float> x = tailSongSamples();
    x.resize(x.size() + silence, 0.0f);
    // The volume stage rises from silence over its first block of a new chain: let it settle on silence first.
    std::vector<float> settle(8192, 0.0f);
    float* settlePlane[1] = {settle.data()};
    chain.process(settlePlane, static_cast<uint32_t>(settle.size()));
    for (size_t at = 0; at < x.size(); at += 512) {
        float* plane[1] = {x.data() + at};
        chain.process(plane, static_cast<uint32_t>(std::min<size_t>(512, x.size() - at)));
    }
    return x;
}

/// The left channel of the captured 32-bit words, as floats.
std::vector<float> capturedTailLeft(const std::vector<uint8_t>& bytes)
{
    std::vector<float> left;
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8)
        left.push_back(static_cast<float>(static_cast<double>(testsupport::wordAt(bytes, i)) / 2147483648.0));
    return left;
}

/// The last place where `pattern` lies in `x` (its samples within `tolerance`), or -1. (A periodic signal's stretch
/// recurs: the last one is the end of the music.)
int64_t findTailStretch(const std::vector<float>& x, const std::vector<float>& pattern, float tolerance)
{
    if (pattern.empty() || x.size() < pattern.size())
        return -1;
    for (size_t at = x.size() - pattern.size() + 1; at-- > 0;) {
        size_t k = 0;
        while (k < pattern.size() && std::fabs(x[at + k] - pattern[k]) <= tolerance)
            ++k;
        if (k == pattern.size())
            return static_cast<int64_t>(at);
    }
    return -1;
}

float largestTailStep(const std::vector<float>& x, size_t from, size_t to)
{
    float step = 0.0f;
    for (size_t i = from + 1; i < to && i < x.size(); ++i)
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    return step;
}

} // namespace

// The song plays to the end of the list (its first song is then loaded again, paused). After the music's last
// sample the captured output is the offline chain's tail, until the host holds the chain to load the song again:
// the output then glides to silence within 5 ms and stays silent. No step after the last sample is larger than
// the chain's own. (The tail stopped for the rest of the block the song ended in and went on with the next, a
// step of several times that; a tail cut off by a held chain came back as a burst once the chain ran again.)
TEST_P(VRLHostSongEndTail, TheTailAfterTheLastSampleIsTheEqualisersOwn)
{
    const TailCase& c = GetParam();
    VRLHost& h = rig.up();
    for (int b = 0; b < 10; ++b)
        h.setEQBandGain(c.bands[static_cast<size_t>(b)], b);
    const auto list = songEntries({kTailSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    const uint64_t listEnds = h.getListEndCount();
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getListEndCount() != listEnds; }, 30.0));
    // The first song is loaded again, paused, at the end of the list; the card is stopped soon after. What it was
    // given up to then follows the music in the capture.
    rig.down(); // the card's PCM closes: everything played is in the capture

    const std::vector<float> out = capturedTailLeft(rig.route.captured());
    const size_t songFrames = tailSongSamples().size();
    const std::vector<float> expected = offlineTailChain(c.bands, static_cast<size_t>(kTailRate));
    // The last 0.1 s of the music locates the song's end in the capture.
    const size_t probe = static_cast<size_t>(0.1 * kTailRate);
    const std::vector<float> lastStretch(expected.begin() + static_cast<long>(songFrames - probe),
                                         expected.begin() + static_cast<long>(songFrames));
    const int64_t found = findTailStretch(out, lastStretch, 2e-6f);
    ASSERT_GE(found, 0) << "the end of the music is not in the capture as the chain gives it";
    const size_t end = static_cast<size_t>(found) + probe; // the first frame after the music's last sample
    // Up to a second of what follows the music (the card may stop soon after the end of the list).
    ASSERT_GE(out.size(), end + 64) << "the card stopped right after the music";
    const size_t after = std::min(out.size() - end, static_cast<size_t>(kTailRate));

    // The chain's own tail, up to a block in which the chain was held (the host loading the first song again)
    // and the output glided from where it stood to silence; silence after that.
    size_t held = 0;
    while (held < after && std::fabs(static_cast<double>(out[end + held]) - expected[songFrames + held]) <= 2e-6)
        ++held;
    size_t silent = held;
    while (silent < after && out[end + silent] != 0.0f)
        ++silent;
    size_t sounding = 0;
    for (size_t i = silent; i < after; ++i)
        sounding += out[end + i] != 0.0f;
    const float ownStep = largestTailStep(expected, 0, expected.size()); // the chain's own, music and tail
    const float tailStep = largestTailStep(out, end - 1, end + after);
    std::printf("[song end] %-12s the chain's largest step %.5f, after the music's last sample %.5f; the chain's own "
                "tail for %zu of %zu frames, a glide of %zu frames, then %zu frames not silent\n",
                c.name, ownStep, tailStep, held, after, silent - held, sounding);
    EXPECT_LE(tailStep, ownStep) << "a step after the music's last sample";
    EXPECT_LE(silent - held, static_cast<size_t>(0.005 * kTailRate) + 1) << "no glide to silence at " << held;
    EXPECT_EQ(sounding, 0u) << "something sounds after the tail stopped, " << silent << " frames on";
}

INSTANTIATE_TEST_SUITE_P(Equaliser, VRLHostSongEndTail,
                         ::testing::Values(TailCase{"BassBooster", {5, 4, 3.5f, 2, 1, 0, 0, 0, 0, 0}},
                                           TailCase{"OneKHzPlus12", {0, 0, 0, 0, 0, 12, 0, 0, 0, 0}},
                                           TailCase{"Off", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
                         testsupport::byName);

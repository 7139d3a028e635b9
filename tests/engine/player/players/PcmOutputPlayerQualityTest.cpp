// The PCM-output player converting 44.1 kHz to 48 kHz, with either converter: the tone keeps its frequency and
// level, and distortion plus noise stay far below it.
#include "engine/player/players/CAudioFilePlayerPcmOutputX.h"

#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"
#include "tests/engine/dsp/realtime/SignalFit.h"
#include "tests/engine/player/support/PlayerTestHarness.h"
#include "tests/engine/player/support/PlayerTestInput.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace playertest;

namespace
{

struct QualityCase {
    const char* name;
    bool highQuality;
    double maxThdN;           // dB below the tone
    double maxFrequencyError; // relative
};

class PcmPlayerQuality : public ::testing::TestWithParam<QualityCase>
{
};

TEST_P(PcmPlayerQuality, A44kToneAt48kKeepsItsFrequencyAndLevel)
{
    constexpr double kFrequency = 997.0, kAmplitude = 0.5;
    PlayerTestInput input(PlayerTestInput::Spec().withTracks({44100 * 2}).withSample([](int64_t n, unsigned ch) {
        return static_cast<float>(kAmplitude * std::sin(2.0 * signalfit::kPi * kFrequency * n / 44100.0 + ch));
    }));
    RecordingListener listener;
    CAudioFilePlayerPcmOutputX player(2, &listener);
    player.addListener(&listener);
    player.setOutputSampleRate(48000.0f);
    if (GetParam().highQuality)
        player.setHighQuality(true);
    EXPECT_EQ(dynamic_cast<const CRealTimeFsConverterPcmOutputHQ*>(player.getConverter()) != nullptr,
              GetParam().highQuality);
    player.attachInput(&input);
    player.play();
    PcmRenderer r(player, 2, 480);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    // Two seconds, and the end of the tone that the converter still held when the input ended.
    const double tail = static_cast<double>(player.getConverter()->getTailFrames()) * 48000.0 / 44100.0;
    ASSERT_NEAR(static_cast<double>(r.keptFrames()), 96000.0 + tail, 64.0);
    for (unsigned ch = 0; ch < 2; ++ch) {
        // The frequency from the phase advance between the two halves of the stretch, then level and residual
        // of a sine of that frequency.
        const size_t first = 9600, middle = 48000, last = 86400;
        const auto a = signalfit::fitSine(r.channel(ch), first, middle, kFrequency, 48000.0);
        const auto b = signalfit::fitSine(r.channel(ch), middle, last, kFrequency, 48000.0);
        const double turn = std::remainder(b.phase - a.phase, 2.0 * signalfit::kPi);
        const double measured = kFrequency + turn * 48000.0 / (2.0 * signalfit::kPi * double(middle - first));
        EXPECT_NEAR(measured / kFrequency, 1.0, GetParam().maxFrequencyError) << "channel " << ch;
        const auto fit = signalfit::fitSine(r.channel(ch), first, last, measured, 48000.0);
        EXPECT_NEAR(signalfit::toDb(fit.amplitude / kAmplitude), 0.0, 0.05) << "channel " << ch;
        const double thdN = signalfit::toDb(fit.residualRms / (fit.amplitude / std::sqrt(2.0)));
        EXPECT_LT(thdN, GetParam().maxThdN) << "channel " << ch;
        RecordProperty(std::string("thd_n_db_ch") + std::to_string(ch), std::to_string(thdN));
    }
}

INSTANTIATE_TEST_SUITE_P(Converters, PcmPlayerQuality,
                         // The light interpolator steps in 1/16384 of a phase: a few parts per million of pitch.
                         ::testing::Values(QualityCase{"LightLoad", false, -90.0, 1e-5},
                                           QualityCase{"HighQuality", true, -125.0, 1e-8}),
                         testsupport::byName);

} // namespace

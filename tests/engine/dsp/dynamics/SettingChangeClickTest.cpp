// Setting changes while a tone plays: the largest step between two output samples around the change stays within
// twice the tone's own largest step before or after it (no click), for equaliser bands, gain, pan, trim and volume.
#include "engine/dsp/dynamics/DynamicControlForPlayer.h"
#include "engine/dsp/realtime/ScopedNoDenormals.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr double kClickRate = 44100.0;
constexpr double kClickAmplitude = 0.05;
constexpr uint32_t kBlock = 512;

struct ClickCase {
    std::string name;
    double toneHz;
    // Sets the state before the tone starts, and the change made while it plays.
    std::function<void(DynamicControlForPlayer&)> before;
    std::function<void(DynamicControlForPlayer&)> change;
};

struct Steps {
    double steady = 0.0; // the larger of the steady-state steps before and after the change
    double around = 0.0; // the largest step from the change until the new state has settled
};

// Runs a stereo tone through a player chain: 0.5 s to settle, the change at a block boundary, 0.5 s to glide and
// settle, then 0.2 s of the new steady state. Both channels are measured.
Steps measure(const ClickCase& c)
{
    const ScopedNoDenormals noDenormals;
    DynamicControlForPlayer chain(2);
    chain.setSampleRate(static_cast<uint64_t>(kClickRate));
    c.before(chain);
    const size_t changeAt = static_cast<size_t>(0.5 * kClickRate) / kBlock * kBlock;
    const size_t settledAt = changeAt + static_cast<size_t>(0.5 * kClickRate);
    const size_t total = settledAt + static_cast<size_t>(0.2 * kClickRate);
    std::vector<float> out[2] = {std::vector<float>(total), std::vector<float>(total)};
    for (size_t at = 0; at < total; at += kBlock) {
        if (at == changeAt)
            c.change(chain);
        const auto n = static_cast<uint32_t>(std::min<size_t>(kBlock, total - at));
        for (int ch = 0; ch < 2; ++ch)
            for (uint32_t i = 0; i < n; ++i)
                out[ch][at + i] =
                    static_cast<float>(kClickAmplitude * std::sin(2.0 * std::numbers::pi * c.toneHz *
                                                                  static_cast<double>(at + i) / kClickRate));
        float* planes[2] = {out[0].data() + at, out[1].data() + at};
        chain.process(planes, n);
    }
    Steps s;
    const size_t beforeFrom = changeAt - static_cast<size_t>(0.1 * kClickRate);
    for (const auto& x : out) {
        for (size_t n = beforeFrom + 1; n < total; ++n) {
            const double step = std::abs(static_cast<double>(x[n]) - x[n - 1]);
            if (n < changeAt || n > settledAt)
                s.steady = std::max(s.steady, step);
            else
                s.around = std::max(s.around, step);
        }
    }
    return s;
}

class SettingChangeClick : public testing::TestWithParam<ClickCase>
{
};

auto eqBand(unsigned band, float db)
{
    return [band, db](DynamicControlForPlayer& c) { c.setEqBandGain(band, db); };
}

auto settle()
{
    // The volume stage rises from silence over its first 50 ms; every case starts from unity.
    return [](DynamicControlForPlayer&) {};
}

std::vector<ClickCase> clickCases()
{
    std::vector<ClickCase> v;
    // Equaliser: the lowest shelf, a middle peak and the highest shelf, between boosts and cuts, and into and out
    // of the chain (a band that joins fades in, a band that goes flat fades out).
    const struct {
        unsigned band;
        double toneHz;
    } bands[] = {{0, 40.0}, {1, 64.0}, {5, 1000.0}, {9, 12000.0}};
    const struct {
        const char* name;
        float from, to;
    } jumps[] = {{"Plus12ToMinus12", 12, -12}, {"Minus12ToPlus12", -12, 12}, {"FlatToPlus12", 0, 12},
                 {"Plus12ToFlat", 12, 0},      {"Minus12ToFlat", -12, 0},    {"Plus3ToPlus9", 3, 9}};
    for (const auto& b : bands)
        for (const auto& j : jumps)
            v.push_back({"EqBand" + std::to_string(b.band) + "_" + j.name, b.toneHz, eqBand(b.band, j.from),
                         eqBand(b.band, j.to)});
    // A band of the first stage goes flat while other bands are set: a band of the second stage moves into its
    // slot.
    v.push_back({"EqBandMovesIntoAFreedSlot", 250.0,
                 [](DynamicControlForPlayer& c) {
                     for (unsigned b = 0; b < 5; ++b)
                         c.setEqBandGain(b, 6.0f + static_cast<float>(b));
                 },
                 eqBand(0, 0.0f)});
    v.push_back({"EqAllBandsFlat", 500.0,
                 [](DynamicControlForPlayer& c) {
                     for (unsigned b = 0; b < 10; ++b)
                         c.setEqBandGain(b, b % 2 == 0 ? 9.0f : -9.0f);
                 },
                 [](DynamicControlForPlayer& c) {
                     for (unsigned b = 0; b < 10; ++b)
                         c.setEqBandGain(b, 0.0f);
                 }});
    // Master gain.
    v.push_back({"GainUnityToPlus12", 1000.0, settle(), [](DynamicControlForPlayer& c) { c.setGainDb(12.0f); }});
    v.push_back({"GainPlus12ToMinus12", 1000.0, [](DynamicControlForPlayer& c) { c.setGainDb(12.0f); },
                 [](DynamicControlForPlayer& c) { c.setGainDb(-12.0f); }});
    v.push_back({"GainMinus40ToUnity", 200.0, [](DynamicControlForPlayer& c) { c.setGainDb(-40.0f); },
                 [](DynamicControlForPlayer& c) { c.setGainDb(0.0f); }});
    // Pan.
    v.push_back({"PanCentreToRight", 1000.0, settle(), [](DynamicControlForPlayer& c) { c.setPan(1.0f); }});
    v.push_back({"PanLeftToRight", 300.0, [](DynamicControlForPlayer& c) { c.setPan(-1.0f); },
                 [](DynamicControlForPlayer& c) { c.setPan(1.0f); }});
    // Trim and volume.
    v.push_back({"TrimUnityToMinus12", 1000.0, settle(), [](DynamicControlForPlayer& c) { c.setTrimDb(-12.0f); }});
    v.push_back({"TrimMinus12ToPlus6", 100.0, [](DynamicControlForPlayer& c) { c.setTrimDb(-12.0f); },
                 [](DynamicControlForPlayer& c) { c.setTrimDb(6.0f); }});
    v.push_back({"VolumeUnityToMinus30", 1000.0, settle(), [](DynamicControlForPlayer& c) { c.setVolumeDb(-30.0f); }});
    // Everything at once.
    v.push_back({"EverythingAtOnce", 150.0,
                 [](DynamicControlForPlayer& c) {
                     c.setEqBandGain(2, 8.0f);
                     c.setGainDb(-6.0f);
                 },
                 [](DynamicControlForPlayer& c) {
                     c.setEqBandGain(2, -8.0f);
                     c.setEqBandGain(3, 10.0f);
                     c.setGainDb(6.0f);
                     c.setPan(-0.5f);
                     c.setTrimDb(-3.0f);
                     c.setVolumeDb(-6.0f);
                 }});
    return v;
}

} // namespace

TEST_P(SettingChangeClick, LargestStepStaysWithinTwiceTheSteadyStep)
{
    const Steps s = measure(GetParam());
    ASSERT_GT(s.steady, 0.0);
    std::printf("[ click    ] %-34s steady %.6f  around the change %.6f  (x%.2f)\n", GetParam().name.c_str(), s.steady,
                s.around, s.around / s.steady);
    EXPECT_LE(s.around, 2.0 * s.steady);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingChangeClick, testing::ValuesIn(clickCases()), testsupport::byName);

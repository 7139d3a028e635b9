// The output-rate decisions as tables: source and device rates in, output rate (or yes/no) out.
#include "app/host/VRLHostOutputRatePolicy.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Rates = std::vector<double>;
using Policy = VRLHostOutputRatePolicy;

// DSD64 and DSD128 as DoP rates, and their carriers.
constexpr double kPolicyDsd64 = 2822400.0;
constexpr double kPolicyDsd128 = 5644800.0;
constexpr double kPolicyDsd64Carrier = kPolicyDsd64 / 16.0;   // 176.4 kHz
constexpr double kPolicyDsd128Carrier = kPolicyDsd128 / 16.0; // 352.8 kHz

std::string rateName(double rate)
{
    return std::to_string(static_cast<long long>(rate));
}

std::string ratesName(const Rates& rates)
{
    std::string name;
    for (double rate : rates)
        name += (name.empty() ? "" : "_") + rateName(rate);
    return name.empty() ? "none" : name;
}

// ---- Selectable rates ----

TEST(VRLHostOutputRatePolicy, SelectableRatesAreTheProbedOnesAndDsdByItsCarrier)
{
    const Rates usable = {44100, 48000, 96000, 192000, kPolicyDsd64, kPolicyDsd128};
    EXPECT_EQ(Policy::selectableRates(usable, {44100, 96000, kPolicyDsd64Carrier}),
              (Rates{44100, 96000, kPolicyDsd64}));
    EXPECT_EQ(Policy::selectableRates(usable, {44100, 48000, 96000, 192000, kPolicyDsd64Carrier, kPolicyDsd128Carrier}),
              usable);
    EXPECT_EQ(Policy::selectableRates(usable, {}), Rates{});
    EXPECT_EQ(Policy::selectableRates({}, {44100, 48000}), Rates{});
    EXPECT_EQ(Policy::selectableRates({kPolicyDsd64}, {kPolicyDsd64}), Rates{})
        << "a DSD rate is probed by its carrier only";
    EXPECT_EQ(Policy::selectableRates({192000, 44100}, {44100, 192000}), (Rates{192000, 44100}))
        << "the device's order stays";
}

// ---- The output rate for a wanted one ----

struct ChooseCase {
    Rates valid;
    double wanted;
    double chosen;
};

class VRLHostOutputRateChoice : public ::testing::TestWithParam<ChooseCase>
{
};

TEST_P(VRLHostOutputRateChoice, ChoosesTheOutputRate)
{
    EXPECT_EQ(Policy::chooseOutputRate(GetParam().valid, GetParam().wanted), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VRLHostOutputRateChoice,
    ::testing::Values(ChooseCase{{44100, 48000, 96000, 192000}, 96000, 96000},               // valid itself
                      ChooseCase{{44100, 48000, 96000, 192000}, 88200, 192000},              // the fallback
                      ChooseCase{{44100, 48000, 96000}, 88200, 96000},                       // highest PCM rate
                      ChooseCase{{96000, 44100, 48000}, 176400, 96000},                      // highest, not last
                      ChooseCase{{44100, 96000, kPolicyDsd64}, 352800, 96000},               // DSD is never the pick
                      ChooseCase{{kPolicyDsd64, kPolicyDsd128}, 44100, kPolicyDsd64},        // only DSD: the first
                      ChooseCase{{}, 88200, 88200},                                          // nothing valid
                      ChooseCase{{44100, 192000, kPolicyDsd64}, kPolicyDsd64, kPolicyDsd64}, // a valid DSD rate
                      ChooseCase{{44100, 192000, kPolicyDsd64}, kPolicyDsd128, 192000}),     // DSD to the fallback
    [](const ::testing::TestParamInfo<ChooseCase>& info) {
        return testsupport::paramName(info.index, {ratesName(info.param.valid), "want", rateName(info.param.wanted)});
    });

// ---- Whether the output suits a song ----

struct SuitCase {
    double current;
    double song;
    Rates valid;
    bool suitable;
};

class VRLHostOutputRateSuitable : public ::testing::TestWithParam<SuitCase>
{
};

TEST_P(VRLHostOutputRateSuitable, DecidesWhetherTheOutputSuitsTheSong)
{
    EXPECT_EQ(Policy::isRateSuitable(GetParam().current, GetParam().song, GetParam().valid), GetParam().suitable);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VRLHostOutputRateSuitable,
    ::testing::Values(SuitCase{96000, 96000, {44100, 96000}, true},                // the same rate
                      SuitCase{96000, 96000, {}, true},                            // the same rate, nothing valid
                      SuitCase{44100, 96000, {}, true},                            // nothing to change to
                      SuitCase{44100, 96000, {44100, 96000}, false},               // the song's rate is valid
                      SuitCase{96000, 88200, {44100, 48000, 96000}, true},         // already at the highest
                      SuitCase{48000, 88200, {44100, 48000, 96000}, false},        // the highest is another
                      SuitCase{96000, 88200, {96000, 44100}, false},               // "highest" is the list's last
                      SuitCase{kPolicyDsd64, 44100, {44100, kPolicyDsd64}, false}, // DSD output, PCM song
                      SuitCase{44100, kPolicyDsd64, {44100, 96000, kPolicyDsd64}, false}, // PCM output, DSD song
                      SuitCase{0, 44100, {44100}, false}),                                // no device yet
    [](const ::testing::TestParamInfo<SuitCase>& info) {
        return testsupport::paramName(info.index, {"at", rateName(info.param.current), "song",
                                                   rateName(info.param.song), ratesName(info.param.valid)});
    });

// ---- What a new song asks of the output ----

struct NewSongCase {
    bool synchronize;
    double current;
    double song;
    Rates valid;
    bool deferred;
    double changeTo; // 0: no change at once
};

class VRLHostOutputRateNewSong : public ::testing::TestWithParam<NewSongCase>
{
};

TEST_P(VRLHostOutputRateNewSong, DecidesTheChangeForANewSong)
{
    const NewSongCase& c = GetParam();
    const Policy::NewSong decision = Policy::forNewSong(c.synchronize, c.current, c.song, c.valid);
    EXPECT_EQ(decision.deferred, c.deferred);
    EXPECT_EQ(decision.changeTo.value_or(0.0), c.changeTo);
    EXPECT_FALSE(decision.deferred && decision.changeTo.has_value()) << "a deferred change is not made at once";
}

INSTANTIATE_TEST_SUITE_P(
    Table, VRLHostOutputRateNewSong,
    ::testing::Values(
        // Without synchronisation the output keeps its rate while that stays valid.
        NewSongCase{false, 44100, 96000, {44100, 96000}, false, 0},
        // With it, a song of another valid rate waits for the timer.
        NewSongCase{true, 44100, 96000, {44100, 96000}, true, 0},
        NewSongCase{true, 96000, 96000, {44100, 96000}, false, 0},
        // A rate that is no longer offered changes at once, to the chosen one.
        NewSongCase{false, 88200, 44100, {44100, 96000}, false, 96000},
        NewSongCase{false, 88200, 44100, {44100, 96000, 192000}, false, 192000},
        // No device: nothing to change.
        NewSongCase{false, 0, 44100, {44100, 96000}, false, 0}, NewSongCase{true, 0, 44100, {44100, 96000}, true, 0},
        // DSD output, a DSD song of another rate that is the one DSD rate offered: straight to it.
        NewSongCase{false, kPolicyDsd64, kPolicyDsd128, {44100, 192000, kPolicyDsd128}, false, kPolicyDsd128},
        // DSD output, a PCM song: the DSD rate is not offered, so to the fallback PCM rate.
        NewSongCase{false, kPolicyDsd64, 44100, {44100, 192000}, false, 192000},
        // DSD output and a DSD song whose rate is not offered either: the PCM choice.
        NewSongCase{false, kPolicyDsd64, kPolicyDsd128, {44100, 96000}, false, 96000},
        // Synchronising to a song the output cannot reach, already at the highest rate: nothing to do.
        NewSongCase{true, 192000, 88200, {44100, 96000, 192000}, false, 0}),
    [](const ::testing::TestParamInfo<NewSongCase>& info) {
        const NewSongCase& c = info.param;
        return testsupport::paramName(
            info.index, {c.synchronize ? "sync" : "free", "at", rateName(c.current), "song", rateName(c.song)});
    });

// ---- Bypasses ----

TEST(VRLHostOutputRatePolicy, DsdOutputNeedsADeviceAtADsdRate)
{
    EXPECT_TRUE(Policy::isDsdOutput(true, kPolicyDsd64));
    EXPECT_TRUE(Policy::isDsdOutput(true, kPolicyDsd128));
    EXPECT_FALSE(Policy::isDsdOutput(false, kPolicyDsd64));
    EXPECT_FALSE(Policy::isDsdOutput(true, 352800));
    EXPECT_FALSE(Policy::isDsdOutput(true, 0));
}

struct BypassCase {
    bool hasDevice;
    double rate;
    int generation;
    bool bypassed;
};

class VRLHostOutputRateEQBypass : public ::testing::TestWithParam<BypassCase>
{
};

TEST_P(VRLHostOutputRateEQBypass, BypassesTheEqualiser)
{
    const BypassCase& c = GetParam();
    EXPECT_EQ(Policy::isEQBypassed(c.hasDevice, c.rate, c.generation), c.bypassed);
}

INSTANTIATE_TEST_SUITE_P(Table, VRLHostOutputRateEQBypass,
                         ::testing::Values(BypassCase{true, kPolicyDsd64, 6, true}, // DSD output
                                           BypassCase{true, kPolicyDsd64, 0, true}, // DSD output, unknown model
                                           BypassCase{true, 176400, 3, true},       // high rate on an older model
                                           BypassCase{true, 192000, 1, true},
                                           BypassCase{true, 96000, 1, false},          // below 176.4 kHz
                                           BypassCase{true, 176400, 4, false},         // a newer model
                                           BypassCase{true, 192000, 0, false},         // an unknown model
                                           BypassCase{false, 192000, 2, true},         // the rate counts alone
                                           BypassCase{false, kPolicyDsd64, 5, false}), // no device: no DSD output
                         [](const ::testing::TestParamInfo<BypassCase>& info) {
                             const BypassCase& c = info.param;
                             return testsupport::paramName(info.index,
                                                           {c.hasDevice ? "device" : "nodevice", rateName(c.rate),
                                                            "gen" + std::to_string(c.generation)});
                         });

TEST(VRLHostOutputRatePolicy, TheUsersVolumeIsFullWhileTheApplicationVolumeIsOff)
{
    EXPECT_EQ(Policy::userVolume(-12.0f, true), -12.0f);
    EXPECT_EQ(Policy::userVolume(-12.0f, false), 0.0f) << "the system volume applies";
    EXPECT_EQ(Policy::userVolume(0.0f, true), 0.0f);
}

TEST(VRLHostOutputRatePolicy, OnlyTheDsdOutputPlayerBypassesTheUsersVolume)
{
    EXPECT_EQ(Policy::playerVolume(-12.0f, false), -12.0f) << "the PCM-output player plays at the user's volume";
    EXPECT_EQ(Policy::playerVolume(-12.0f, true), 0.0f) << "DSD output has no volume";
    EXPECT_EQ(Policy::playerVolume(0.0f, true), 0.0f);
}

} // namespace

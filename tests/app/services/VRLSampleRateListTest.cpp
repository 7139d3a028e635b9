/*
 * Checks which requested sample rates remain for a device generation and a current song. The table
 * passes both to validateSampleRateList directly, so its rows depend on no shared state. The last
 * test uses the form with one argument, which takes the generation from the hardware model and the
 * song from the registered host, and clears both at the end.
 */
#include "app/services/VRLSampleRateList.h"

#include "platform/device/HardwareModel.h"

#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

namespace
{

const std::vector<double> kAllRates{44100, 48000, 88200, 96000, 176400, 192000, 2822400, 5644800, 11289600};
const std::vector<double> kPcmRates{44100, 48000, 88200, 96000, 176400, 192000};

// Puts the extra rates after the PCM ones, since the lists are compared in order.
std::vector<double> pcmAnd(std::initializer_list<double> more)
{
    std::vector<double> rates = kPcmRates;
    rates.insert(rates.end(), more);
    return rates;
}

struct ListCase {
    const char* name;
    int generation;
    // 0 means there is no current song.
    double songRate;
    std::vector<double> requested;
    std::vector<double> expected;
};

class VRLSampleRateListTest : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(VRLSampleRateListTest, Validates)
{
    const ListCase& c = GetParam();
    EXPECT_EQ(VRLSampleRateList::validateSampleRateList(c.requested, c.generation, c.songRate), c.expected);
}

// Without a DSD song, generations 2 and 3 get no DSD rate, 4 and 5 get 2822400, and 6 also gets
// 5644800; 0 and the unknown 9 are treated like 6. A DSD song leaves its own rate as the one DSD
// rate, even above the generation's limit, but only if it was requested. That rate goes last and
// once: {5644800, 5644800, 44100} becomes {44100, 5644800}. Repeated PCM rates stay, and the
// unlisted 12345 is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, VRLSampleRateListTest,
    ::testing::Values(ListCase{"Generation2NoSong", 2, 0, kAllRates, kPcmRates},
                      ListCase{"Generation3NoSong", 3, 0, kAllRates, kPcmRates},
                      ListCase{"Generation4NoSong", 4, 0, kAllRates, pcmAnd({2822400})},
                      ListCase{"Generation5NoSong", 5, 0, kAllRates, pcmAnd({2822400})},
                      ListCase{"Generation6NoSong", 6, 0, kAllRates, pcmAnd({2822400, 5644800})},
                      ListCase{"Generation0NoSong", 0, 0, kAllRates, pcmAnd({2822400, 5644800})},
                      ListCase{"UnknownGeneration9", 9, 0, kAllRates, pcmAnd({2822400, 5644800})},
                      ListCase{"Generation5Dsd128Song", 5, 5644800, kAllRates, pcmAnd({5644800})},
                      ListCase{"Generation6Dsd64Song", 6, 2822400, kAllRates, pcmAnd({2822400})},
                      ListCase{"Dsd256SongNotRequested", 6, 11289600, kPcmRates, kPcmRates},
                      ListCase{"Dsd256SongNotRequestedButOthers", 6, 11289600, {44100, 2822400, 5644800}, {44100}},
                      ListCase{"Dsd256SongRequested", 1, 11289600, {44100, 11289600}, {44100, 11289600}},
                      ListCase{"PcmSongChangesNothing", 6, 96000, kAllRates, pcmAnd({2822400, 5644800})},
                      ListCase{
                          "DuplicatesKeptInRequestOrder", 2, 0, {96000, 44100, 96000, 12345}, {96000, 44100, 96000}},
                      ListCase{"DsdSongAddedOnce", 5, 5644800, {5644800, 5644800, 44100}, {44100, 5644800}},
                      ListCase{"EmptyRequest", 6, 2822400, {}, {}}),
    testsupport::byName);

class FakeRateListHost : public VRLSampleRateListHost
{
public:
    // One field drives both answers, so setting rate to 0 also takes the song away.
    bool hasCurrentSong() override { return rate > 0.0; }
    double currentSongSampleRate() override { return rate; }
    double rate = 0.0;
};

TEST(VRLSampleRateListHostTest, UsesTheDeviceGenerationAndTheHostsCurrentSong)
{
    testsupport::XdgSandbox sandbox;
    platformdevice::setHardwareModel("iPhone6,1"); // generation 5
    EXPECT_EQ(VRLSampleRateList::validateSampleRateList(kAllRates), pcmAnd({2822400}));
    FakeRateListHost host;
    VRLSampleRateList::setHost(&host);
    host.rate = 5644800;
    EXPECT_EQ(VRLSampleRateList::validateSampleRateList(kAllRates), pcmAnd({5644800}));
    host.rate = 0;
    EXPECT_EQ(VRLSampleRateList::validateSampleRateList(kAllRates), pcmAnd({2822400}));
    // The host is a local variable registered by address, so it must be taken out before the test
    // returns.
    VRLSampleRateList::setHost(nullptr);
    platformdevice::setHardwareModel("");
    EXPECT_EQ(VRLSampleRateList::validateSampleRateList(kAllRates), pcmAnd({2822400, 5644800}));
}

} // namespace

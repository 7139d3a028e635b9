// End to end through the real command-line player and ALSA's `file` plugin: files at rates that no device rate
// matches and that the converters' table does not list (8 kHz, 37.8 kHz, DXD at 352.8 and 384 kHz) play at
// 192 kHz (the rate a list without theirs falls back to) or at a fixed rate, with their tone at its own level, no
// sample above it, none of the source's mirror images, and in the high quality nothing else left over either.
#include "tests/support/ParamName.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/tools/virelo-cli/CliRun.h"

#include <algorithm>
#include <cmath>

using namespace clitest;

namespace
{

struct OffTableE2eCase {
    const char* name;
    unsigned sourceRate;
    std::vector<std::string> options;
    unsigned deviceRate;
    bool highQuality;
};

class E2eOffTableRateCrosscheck : public ::testing::TestWithParam<OffTableE2eCase>
{
};

// A 440 Hz tone at -6 dBFS in a 24-bit file at the case's rate (made by sox).
TEST_P(E2eOffTableRateCrosscheck, TonePlaysWithoutImagesOrClipping)
{
    const OffTableE2eCase& c = GetParam();
    CliWorld world;
    const auto path = world.documents() / "Rates" / ("tone" + std::to_string(c.sourceRate) + ".wav");
    std::filesystem::create_directories(path.parent_path());
    constexpr double kTone = 440.0;
    const double amplitude = std::pow(10.0, -6.0 / 20.0);
    tool("sox -D -n -r " + std::to_string(c.sourceRate) + " -b 24 -c 2 " + quoted(path) + " synth 1.5 sine 440 vol " +
         std::to_string(amplitude));
    const std::filesystem::path record = world.file("configurations.txt");
    const std::string config = testsupport::recordingConfiguration(world.captureFile(), record);
    ASSERT_TRUE(testsupport::writeFile(world.file("asound.conf"), config.data(), config.size()));

    const CliResult result = world.play(c.options);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<testsupport::PcmConfiguration> configurations = testsupport::readConfigurations(record);
    ASSERT_FALSE(configurations.empty());
    EXPECT_EQ(configurations.back().rate, c.deviceRate);
    const double rate = c.deviceRate;

    const std::vector<int32_t> captured = world.captured();
    std::vector<float> left;
    float peak = 0.0f;
    for (size_t i = 0; i + 1 < captured.size(); i += 2) {
        const float v = static_cast<float>(static_cast<double>(captured[i]) / 2147483648.0);
        peak = std::max(peak, std::fabs(v));
        left.push_back(v);
    }
    // The middle of the sounding stretch, away from the song's start and end.
    auto first = std::find_if(left.begin(), left.end(), [](float v) { return v != 0.0f; });
    auto last = std::find_if(left.rbegin(), left.rend(), [](float v) { return v != 0.0f; }).base();
    ASSERT_GT(last - first, static_cast<std::ptrdiff_t>(rate)) << "about 1.5 s of tone";
    const size_t span = static_cast<size_t>(last - first);
    const std::vector<float> middle(first + static_cast<std::ptrdiff_t>(span / 4),
                                    first + static_cast<std::ptrdiff_t>(span * 3 / 4));

    const double level = testsupport::toneAmplitude(middle.data(), middle.size(), kTone, rate);
    const double thdn = testsupport::thdPlusNoiseDb(middle.data(), middle.size(), kTone, rate, 20.0, 20000.0);
    std::vector<double> images;
    for (double k : {1.0, 2.0, 3.0, 4.0, 5.0})
        for (double s : {k * c.sourceRate - kTone, k * c.sourceRate + kTone})
            if (s < rate / 2)
                images.push_back(s);
    const std::vector<double> imageLevels = testsupport::toneAmplitudes(middle.data(), middle.size(), images, rate);
    double worstImage = -400.0, worstAt = 0.0;
    for (size_t i = 0; i < images.size(); ++i) {
        const double db = testsupport::toDb(imageLevels[i] / amplitude);
        if (db > worstImage) {
            worstImage = db;
            worstAt = images[i];
        }
    }
    std::printf("[e2e off table] %-22s at %u Hz: level %+.4f dB, peak %+.4f dB re the tone, worst image %.1f dB at "
                "%.0f Hz, THD+N (20 Hz-20 kHz) %.1f dB\n",
                c.name, c.deviceRate, testsupport::toDb(level / amplitude), testsupport::toDb(peak / amplitude),
                worstImage, worstAt, thdn);
    EXPECT_NEAR(testsupport::toDb(level / amplitude), 0.0, 0.01);
    EXPECT_LT(testsupport::toDb(peak / amplitude), 0.01) << "no sample beyond the tone's own peak";
    if (c.highQuality) {
        EXPECT_LT(worstImage, -120.0);
        EXPECT_LT(thdn, -120.0);
    } else {
        EXPECT_LT(worstImage, -90.0);
        EXPECT_LT(thdn, -85.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, E2eOffTableRateCrosscheck,
    ::testing::Values(OffTableE2eCase{"HighQuality8kTo192k", 8000, {}, 192000, true},
                      OffTableE2eCase{"HighQuality8kTo48k", 8000, {"--rate", "48000"}, 48000, true},
                      OffTableE2eCase{"Light8kTo192k", 8000, {"--light"}, 192000, false},
                      OffTableE2eCase{"Light8kTo48k", 8000, {"--light", "--rate", "48000"}, 48000, false},
                      OffTableE2eCase{"HighQuality37k8To192k", 37800, {}, 192000, true},
                      OffTableE2eCase{"HighQualityDxd352k8To44k", 352800, {"--rate", "44100"}, 44100, true},
                      OffTableE2eCase{"HighQualityDxd384kTo192k", 384000, {}, 192000, true}),
    testsupport::byName);

} // namespace

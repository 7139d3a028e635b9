// The user's volume and equaliser around a DSD session of the real command-line player, through ALSA's `file`
// plugin, paced 20x: `--dsd` carries a DSF song's bytes unchanged even with an equaliser stored on, and with the
// application volume in use; the session leaves the stored volume and equaliser as the user set them, and the
// next PCM run plays with the stored curve (measured on a 1 kHz tone).
#include "tests/tools/virelo-cli/CliRun.h"

#include "tests/support/DopStream.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <picojson.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace clitest;

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace clidsduserstate
{

constexpr uint32_t kDsd64 = 2822400;
constexpr double kTone = 1000.0;

/// Writes a DSD64 DSF of a 1 kHz tone at 50 % modulation (half a second) into Documents; returns its bytes.
std::vector<uint8_t> writeDsdTone(const CliWorld& world)
{
    const std::vector<uint8_t> tone = testsupport::TestDeltaSigma::sine(kTone, 0.5, kDsd64, kDsd64 / 2);
    testsupport::DsfSpec spec;
    spec.sampleRate = kDsd64;
    spec.sampleCount = kDsd64 / 2;
    spec.dsd = {tone, tone};
    std::filesystem::create_directories(world.documents() / "Dsd");
    EXPECT_TRUE(testsupport::writeDsf(world.documents() / "Dsd" / "tone.dsf", spec));
    return tone;
}

/// Expects the DoP capture to carry the song's bytes unchanged on both channels between its 50 ms mute ramps.
void expectCarriedUnchanged(const CliWorld& world, const std::vector<uint8_t>& tone)
{
    const testsupport::DopStream out = testsupport::unpackDop(testsupport::readBytes(world.captureFile()));
    EXPECT_TRUE(out.markersAlternate);
    const size_t rampBytes = kDsd64 / 8 * 6 / 100; // 60 ms
    for (int ch = 0; ch < 2; ++ch) {
        const int64_t at = testsupport::songStart(out.ch[ch], tone, tone.size() / 2);
        ASSERT_GE(at, 0) << "channel " << ch << ": the DSD bytes are not carried unchanged";
        ASSERT_LE(static_cast<size_t>(at) + tone.size(), out.ch[ch].size());
        const auto [from, to] = testsupport::exactStretch(out.ch[ch], static_cast<size_t>(at), tone);
        EXPECT_LE(from, rampBytes) << "channel " << ch << " exact from byte " << from;
        EXPECT_GE(to, tone.size() - rampBytes) << "channel " << ch << " exact up to byte " << to;
    }
}

std::filesystem::path defaultsFile(const CliWorld& world)
{
    return world.file("config") / "virelo" / "defaults.json";
}

/// The stored user defaults as JSON (an empty object when there are none).
picojson::object storedDefaults(const CliWorld& world)
{
    picojson::value value;
    const std::string error = picojson::parse(value, readText(defaultsFile(world)));
    return error.empty() && value.is<picojson::object>() ? value.get<picojson::object>() : picojson::object();
}

/// A stored number: plain, or marked as a real ({"$real": x}) as the defaults keep a whole-numbered real.
std::optional<double> storedNumber(const picojson::object& object, const std::string& key)
{
    auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    const picojson::value* value = &found->second;
    if (value->is<picojson::object>()) {
        const picojson::object& marked = value->get<picojson::object>();
        auto real = marked.find("$real");
        if (real == marked.end())
            return std::nullopt;
        value = &real->second;
    }
    if (!value->is<double>())
        return std::nullopt;
    return value->get<double>();
}

/// The gain of the 1 kHz tone on the left of the captured PCM (the source at half scale), over the middle half
/// of what played.
std::optional<double> capturedToneGainDb(const CliWorld& world)
{
    const std::vector<int32_t> samples = world.captured();
    std::vector<double> left;
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
        left.push_back(static_cast<double>(samples[i]) / 2147483648.0);
    size_t first = 0, last = left.size();
    while (first < last && left[first] == 0.0)
        ++first;
    while (last > first && left[last - 1] == 0.0)
        --last;
    if (last - first < 4410)
        return std::nullopt;
    const size_t quarter = (last - first) / 4;
    double sum = 0.0;
    for (size_t i = first + quarter; i < last - quarter; ++i)
        sum += left[i] * left[i];
    const double rms = std::sqrt(sum / static_cast<double>(last - first - 2 * quarter));
    return 20.0 * std::log10(rms * std::sqrt(2.0) / 0.5);
}

struct StoredEqCase {
    const char* name;
    double band1kDb;
    double masterDb;
};

class CliDsdStoredEqualiserCrosscheck : public ::testing::TestWithParam<StoredEqCase>
{
};

// An equaliser stored on, with 1 kHz boosted: DSD output carries the DSF payload bit for bit, the stored setting
// is left as it was, and the next run of a PCM song plays with the stored curve.
TEST_P(CliDsdStoredEqualiserCrosscheck, DsdOutputPassesTheFileThroughAndThePcmRunAfterHasTheCurve)
{
    const StoredEqCase& c = GetParam();
    CliWorld world;
    const std::vector<uint8_t> tone = writeDsdTone(world);
    std::filesystem::create_directories(defaultsFile(world).parent_path());
    picojson::object stored;
    stored["EQ:Switch"] = picojson::value(true);
    stored["EQ:Gain5"] = picojson::value(c.band1kDb);
    stored["EQ:MasterGain"] = picojson::value(c.masterDb);
    std::ofstream(defaultsFile(world)) << picojson::value(stored).serialize();

    const CliResult dsd = world.play({"--dsd", "Dsd/tone.dsf"});
    ASSERT_EQ(dsd.status, 0) << dsd.err;
    expectCarriedUnchanged(world, tone);
    const picojson::object after = storedDefaults(world);
    auto found = after.find("EQ:Switch");
    ASSERT_NE(found, after.end());
    EXPECT_TRUE(found->second.is<bool>() && found->second.get<bool>()) << "the stored switch stays on";
    EXPECT_EQ(storedNumber(after, "EQ:Gain5"), c.band1kDb);

    // A 1 kHz tone at half scale, played as PCM in the next run: the stored curve is heard.
    std::filesystem::create_directories(world.documents() / "Pcm");
    tool("sox -n -r 44100 -b 24 -c 2 " + quoted(world.documents() / "Pcm" / "tone.wav") +
         " synth 0.5 sine 1000 vol 0.5");
    const CliResult pcm = world.play({"Pcm/tone.wav"});
    ASSERT_EQ(pcm.status, 0) << pcm.err;
    const std::optional<double> gain = capturedToneGainDb(world);
    ASSERT_TRUE(gain.has_value());
    EXPECT_NEAR(*gain, c.band1kDb + c.masterDb, 0.2) << "the 1 kHz band and the master gain";
}

INSTANTIATE_TEST_SUITE_P(Curves, CliDsdStoredEqualiserCrosscheck,
                         ::testing::Values(StoredEqCase{"Band1kPlus6", 6.0, 0.0},
                                           StoredEqCase{"Band1kPlus12MasterMinus6", 12.0, -6.0}),
                         testsupport::byName);

// A DSD session with the application volume at -20 dB, stored so by the user and given to the run: the DSD song
// goes out unchanged (DSD output has no volume) and the stored master volume is the user's -20 dB, not the bypassed
// 0 dB (a volume other than the run's would be stored as the user's).
TEST(CliDsdVolumeCrosscheck, ASessionAtMinus20KeepsMinus20Stored)
{
    CliWorld world;
    const std::vector<uint8_t> tone = writeDsdTone(world);
    std::filesystem::create_directories(defaultsFile(world).parent_path());
    std::ofstream(defaultsFile(world))
        << R"({"Virelo Settings": {"Master Volume Enabled": true, "Master Volume": -20}})";
    const CliResult result = world.play({"--dsd", "--volume", "-20", "Dsd/tone.dsf"});
    ASSERT_EQ(result.status, 0) << result.err;
    expectCarriedUnchanged(world, tone);

    const picojson::object stored = storedDefaults(world);
    auto settings = stored.find("Virelo Settings");
    ASSERT_NE(settings, stored.end()) << readText(defaultsFile(world));
    ASSERT_TRUE(settings->second.is<picojson::object>());
    const picojson::object& record = settings->second.get<picojson::object>();
    EXPECT_EQ(storedNumber(record, "Master Volume"), -20.0) << settings->second.serialize();
    auto enabled = record.find("Master Volume Enabled");
    ASSERT_NE(enabled, record.end());
    EXPECT_TRUE(enabled->second.evaluate_as_boolean()) << "the application volume stays in use";
}

} // namespace clidsduserstate

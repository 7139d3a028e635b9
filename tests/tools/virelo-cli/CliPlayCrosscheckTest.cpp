// End to end through the real command-line player and ALSA's `file` plugin, paced 20x: libraries made by sox,
// flac and ffmpeg play bit for bit at their own rate, gapless groups play as the uncut signal, rate conversion
// keeps the tone clean, and the modes play each song as they should.
#include "tests/support/ParamName.h"
#include "tests/tools/virelo-cli/CliRun.h"

#include <picojson.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <set>
#include <thread>

using namespace clitest;

namespace
{

struct BitExactCase {
    const char* name;
    const char* file;
    const char* soxOptions; // the file's format, for sox
};

class E2eBitExactCrosscheck : public ::testing::TestWithParam<BitExactCase>
{
};

// A library of one file played at the file's own rate: after the leading silence the captured words are the
// file's samples, sample for sample (as the 32-bit words the device takes).
TEST_P(E2eBitExactCrosscheck, CapturedSamplesEqualTheSource)
{
    CliWorld world;
    const BitExactCase& c = GetParam();
    const auto path = world.documents() / "Album" / c.file;
    std::filesystem::create_directories(path.parent_path());
    tool("sox -n " + std::string(c.soxOptions) + " " + quoted(path) +
         " synth 0.8 sine 997 sine 1499 vol 0.7 fade 0.01 0.8 0.01");
    const std::vector<int32_t> source = decodeWithSox(path, world.file(""));
    ASSERT_GT(source.size(), 60000u);

    const CliResult result = world.play({"--rate", "44100"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(lines(result.out).size(), 1u) << result.out;
    const std::vector<int32_t> captured = world.captured();
    const int64_t at = findExact(captured, source);
    ASSERT_GE(at, 0) << "the source does not appear sample for sample in " << captured.size() << " captured samples";
    for (size_t i = static_cast<size_t>(at) + source.size(); i < captured.size(); ++i)
        ASSERT_EQ(captured[i], 0) << "only silence after the song, at sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Files, E2eBitExactCrosscheck,
                         ::testing::Values(BitExactCase{"Wav24", "song.wav", "-r 44100 -b 24 -c 2"},
                                           BitExactCase{"Flac24", "song.flac", "-r 44100 -b 24 -c 2"},
                                           BitExactCase{"Aiff16", "song.aiff", "-r 44100 -b 16 -c 2"}),
                         testsupport::byName);

struct GaplessCase {
    const char* name;
    std::vector<double> cuts; // seconds at which the signal is cut into files
    const char* speed;        // the pace of the output
};

class E2eGaplessCrosscheck : public ::testing::TestWithParam<GaplessCase>
{
};

// One continuous signal cut into files of one album: played as the library, the files join into the uncut
// signal with nothing lost or added at the joins, and each file is printed once, in order, as it starts. At 1000
// times real time the album is over, and the list ended (its first file loaded again, paused), before the main
// thread has delivered the notices of the later files.
TEST_P(E2eGaplessCrosscheck, FilesCutFromOneSignalPlayAsTheUncutSignal)
{
    CliWorld world;
    const auto whole = world.file("whole.flac");
    tool("sox -n -r 44100 -b 24 -c 2 " + quoted(whole) + " synth 1.6 sine 440 sine 661 vol 0.6 fade 0.01 1.6 0.01");
    const std::vector<double>& cuts = GetParam().cuts;
    const auto album = world.documents() / "Suite";
    std::filesystem::create_directories(album);
    double start = 0.0;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const std::string name = "0" + std::to_string(i + 1) + ".flac";
        // sox trims in samples when the position ends in "s": cut exactly at sample boundaries.
        const long startSample = std::lround(start * 44100.0);
        std::string trim = "trim " + std::to_string(startSample) + "s";
        if (i < cuts.size())
            trim += " " + std::to_string(std::lround(cuts[i] * 44100.0) - startSample) + "s";
        tool("sox " + quoted(whole) + " " + quoted(album / name) + " " + trim);
        tool("metaflac --set-tag=ALBUM=Suite --set-tag=TRACKNUMBER=" + std::to_string(i + 1) + " " +
             quoted(album / name));
        if (i < cuts.size())
            start = cuts[i];
    }
    const std::vector<int32_t> source = decodeWithSox(whole, world.file(""));

    const CliResult result = world.play({"--rate", "44100", "--speed", GetParam().speed});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> expected;
    for (size_t i = 0; i <= cuts.size(); ++i)
        expected.push_back("playing Suite/0" + std::to_string(i + 1) + ".flac (44.1 kHz)");
    EXPECT_EQ(lines(result.out), expected) << result.out;
    const std::vector<int32_t> captured = world.captured();
    EXPECT_GE(findExact(captured, source), 0) << "the joins are not seamless";
}

INSTANTIATE_TEST_SUITE_P(Cuts, E2eGaplessCrosscheck,
                         ::testing::Values(GaplessCase{"TwoFiles", {0.7731}, "20"},
                                           GaplessCase{"ThreeFileSong", {0.31, 1.0463}, "20"},
                                           GaplessCase{"TwoFilesAtSpeed1000", {0.7731}, "1000"}),
                         testsupport::byName);

/// Amplitude of the best-fitting sine at f and the RMS of what remains (THD+N) of one channel's samples.
struct ToneFit {
    double amplitude = 0.0;
    double residualRms = 0.0;
};

ToneFit fitTone(const std::vector<double>& x, double frequency, double rate)
{
    // Least squares on sin, cos and a constant.
    double ss = 0, cc = 0, sc = 0, s1 = 0, c1 = 0, xs = 0, xc = 0, x1 = 0;
    const double n = static_cast<double>(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 2.0 * M_PI * frequency * static_cast<double>(i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        s1 += s;
        c1 += c;
        xs += x[i] * s;
        xc += x[i] * c;
        x1 += x[i];
    }
    // Solve the 3x3 normal equations by Cramer's rule.
    const double m[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, n}};
    const double v[3] = {xs, xc, x1};
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    double p[3];
    for (int k = 0; k < 3; ++k) {
        double mk[3][3];
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                mk[r][col] = col == k ? v[r] : m[r][col];
        p[k] = det(mk) / d;
    }
    double residual = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 2.0 * M_PI * frequency * static_cast<double>(i) / rate;
        const double e = x[i] - (p[0] * std::sin(w) + p[1] * std::cos(w) + p[2]);
        residual += e * e;
    }
    return {std::hypot(p[0], p[1]), std::sqrt(residual / n)};
}

/// THD+N in dB of the left channel's tone over the middle of the non-silent stretch of interleaved samples.
double thdPlusNDb(const std::vector<double>& left, double frequency, double rate, double& amplitude)
{
    const size_t n = left.size();
    std::vector<double> middle(left.begin() + static_cast<long>(n / 4), left.begin() + static_cast<long>(n * 3 / 4));
    const ToneFit fit = fitTone(middle, frequency, rate);
    amplitude = fit.amplitude;
    return 20.0 * std::log10(fit.residualRms / (fit.amplitude / std::sqrt(2.0)));
}

std::vector<double> leftChannel(const std::vector<int32_t>& interleaved, double scale)
{
    std::vector<double> left;
    const size_t first = firstNonZero(interleaved) & ~static_cast<size_t>(1);
    size_t last = interleaved.size();
    while (last > first && interleaved[last - 1] == 0)
        --last;
    for (size_t i = first; i + 1 < last; i += 2)
        left.push_back(static_cast<double>(interleaved[i]) / scale);
    return left;
}

// A 44.1 kHz song on a 96 kHz device: the tone keeps its frequency and level, and the distortion and noise stay
// within a decibel of what the same converter gives offline (dsptool, same quality).
TEST(E2eConversionCrosscheck, FortyFourToNinetySixKeepsTheToneAsTheConverterDoes)
{
    CliWorld world;
    const auto path = world.documents() / "Tone" / "tone.flac";
    std::filesystem::create_directories(path.parent_path());
    constexpr double kTone = 1000.0;
    tool("sox -n -r 44100 -b 24 -c 2 " + quoted(path) + " synth 1.5 sine 1000 vol 0.5");
    const CliResult result = world.play({"--rate", "96000"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<double> left = leftChannel(world.captured(), 2147483648.0);
    ASSERT_GT(left.size(), 96000u) << "about 1.5 s at 96 kHz";

    double amplitude = 0.0;
    const double played = thdPlusNDb(left, kTone, 96000.0, amplitude);
    EXPECT_NEAR(amplitude, 0.5, 0.005) << "level kept";
    EXPECT_LT(fitTone(left, kTone * 44100.0 / 96000.0, 96000.0).amplitude, 0.001)
        << "no tone where a wrong rate would put it";

    // The same file through the converter offline.
    const auto wav = world.file("tone.wav");
    const auto offline = world.file("offline.wav");
    tool("sox " + quoted(path) + " " + quoted(wav));
    tool(std::string(VIRELO_DSPTOOL_PATH) + " hq --rate 96000 " + quoted(wav) + " " + quoted(offline));
    const std::vector<double> reference = leftChannel(decodeWithSox(offline, world.file("")), 2147483648.0);
    double referenceAmplitude = 0.0;
    const double expected = thdPlusNDb(reference, kTone, 96000.0, referenceAmplitude);
    EXPECT_LT(played, -90.0);
    EXPECT_NEAR(played, expected, 1.0) << "offline " << expected << " dB, played " << played << " dB";
}

// ---- Modes ----

std::vector<std::string> makeSingles(const CliWorld& world, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string rel = "Singles/s" + std::to_string(i) + ".flac";
        const auto path = world.documents() / rel;
        std::filesystem::create_directories(path.parent_path());
        tool("sox -n -r 44100 -b 16 -c 2 " + quoted(path) + " synth 0.3 sine " + std::to_string(300 + 100 * i) +
             " vol 0.3");
        paths.push_back(rel);
    }
    return paths;
}

TEST(E2eModesCrosscheck, ListOrderPlaysEachGivenSongOnceAndExits)
{
    CliWorld world;
    const auto paths = makeSingles(world, 3);
    const CliResult result = world.play({paths[2], paths[0], paths[1]});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto out = lines(result.out);
    ASSERT_EQ(out.size(), 3u) << result.out;
    EXPECT_NE(out[0].find(paths[2]), std::string::npos);
    EXPECT_NE(out[1].find(paths[0]), std::string::npos);
    EXPECT_NE(out[2].find(paths[1]), std::string::npos);
}

/// Runs `play` with the arguments and waits for its end, at most `seconds`; a run still going then is ended with
/// SIGTERM (its status tells).
CliResult playWithin(const CliWorld& world, const std::vector<std::string>& more, double seconds)
{
    const pid_t pid = world.start(CliWorld::playArgs(more));
    for (int waited = 0; waited < static_cast<int>(seconds * 100.0); ++waited) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            break; // ended (and still to be reaped)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGTERM); // nothing when it has ended
    return world.wait(pid);
}

// A list that names a song more than once plays each of its entries once, in order, and ends: with the song
// first and last, and in shuffle.
TEST(E2eModesCrosscheck, AListNamingASongTwicePlaysEachEntryOnceAndExits)
{
    CliWorld world;
    const auto paths = makeSingles(world, 2);
    const CliResult result = playWithin(world, {paths[0], paths[1], paths[0]}, 60.0);
    ASSERT_EQ(result.status, 0) << result.err << result.out;
    const auto out = lines(result.out);
    ASSERT_EQ(out.size(), 3u) << result.out;
    EXPECT_NE(out[0].find(paths[0]), std::string::npos) << result.out;
    EXPECT_NE(out[1].find(paths[1]), std::string::npos) << result.out;
    EXPECT_NE(out[2].find(paths[0]), std::string::npos) << result.out;

    const CliResult shuffled = playWithin(world, {"--shuffle", paths[0], paths[1], paths[0], paths[1]}, 60.0);
    ASSERT_EQ(shuffled.status, 0) << shuffled.err << shuffled.out;
    std::map<std::string, int> times;
    for (const std::string& line : lines(shuffled.out)) {
        for (const std::string& path : paths) {
            if (line.find(path) != std::string::npos)
                ++times[path];
        }
    }
    // (A song that follows itself in the shuffled order may be printed once for both.)
    EXPECT_GE(times[paths[0]], 1) << shuffled.out;
    EXPECT_GE(times[paths[1]], 1) << shuffled.out;
    EXPECT_LE(times[paths[0]] + times[paths[1]], 4) << shuffled.out;
}

TEST(E2eModesCrosscheck, ShufflePlaysEverySongOncePerRound)
{
    CliWorld world;
    const auto paths = makeSingles(world, 5);
    const CliResult result = world.play({"--shuffle"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto out = lines(result.out);
    ASSERT_EQ(out.size(), paths.size()) << result.out;
    std::set<std::string> seen;
    for (const std::string& line : out) {
        for (const std::string& path : paths) {
            if (line.find(path) != std::string::npos)
                seen.insert(path);
        }
    }
    EXPECT_EQ(seen.size(), paths.size()) << result.out;
}

TEST(E2eModesCrosscheck, RepeatStartsTheListAgainUntilStopped)
{
    CliWorld world;
    const auto paths = makeSingles(world, 2);
    const pid_t pid = world.start(CliWorld::playArgs({"--repeat"}));
    ASSERT_GT(pid, 0);
    // The first song again after the second: the list came round. (A load that announces its song twice may
    // print it twice; what counts is the order of the songs.)
    auto cameRound = [&](const std::vector<std::string>& out) {
        size_t second = out.size();
        for (size_t i = 0; i < out.size() && second == out.size(); ++i)
            if (out[i].find(paths[1]) != std::string::npos)
                second = i;
        for (size_t i = second; i < out.size(); ++i)
            if (out[i].find(paths[0]) != std::string::npos)
                return true;
        return false;
    };
    for (int i = 0; i < 1000 && !cameRound(lines(readText(world.file("out.txt")))); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGTERM); // stops with the fade, saves the state, exits with 128 + the signal
    const CliResult result = world.wait(pid);
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
    const auto out = lines(result.out);
    ASSERT_GE(out.size(), 3u) << result.out;
    EXPECT_NE(out[0].find(paths[0]), std::string::npos) << result.out;
    EXPECT_TRUE(cameRound(out)) << "the list came round again:\n" << result.out;
}

// ---- Errors ----

TEST(E2eErrorsCrosscheck, ExitStatusNamesTheFailure)
{
    CliWorld world;
    EXPECT_EQ(world.run({"play", "--speed"}).status, 1);
    EXPECT_EQ(world.run({"play", "--rate", "fast"}).status, 1);
    EXPECT_EQ(world.run({"dance"}).status, 1);
    const CliResult outbox = world.run({"outbox"});
    EXPECT_EQ(outbox.status, 0) << "no outbox yet: nothing to print";
    EXPECT_TRUE(outbox.out.empty()) << outbox.out;
    EXPECT_EQ(world.play({}).status, 3) << "an empty library";
    makeSingles(world, 1);
    EXPECT_EQ(world.play({"Singles/none.flac"}).status, 1) << "a path the library does not hold";
    // A device that does not open is said in one line, naming it, and nothing else comes before it.
    const CliResult noDevice = world.run({"play", "--device", "virelo_no_such_pcm", "--speed", "20"});
    EXPECT_EQ(noDevice.status, 2) << noDevice.err;
    EXPECT_EQ(noDevice.err, "virelo-cli: no output device: 'virelo_no_such_pcm' does not open (Couldn't open the "
                            "device)\n");
}

// The usage, asked for or shown with a fault, names every command the player takes.
class E2eUsageCrosscheck : public ::testing::TestWithParam<const char*>
{
};

TEST_P(E2eUsageCrosscheck, NamesTheCommand)
{
    CliWorld world;
    const std::string named = std::string("virelo-cli ") + GetParam();
    for (const char* help : {"--help", "-h"}) {
        const CliResult asked = world.run({help});
        EXPECT_EQ(asked.status, 0) << help;
        EXPECT_EQ(asked.out.rfind("usage: ", 0), 0u) << asked.out;
        EXPECT_NE(asked.out.find(named), std::string::npos) << help << ":\n" << asked.out;
    }
    const CliResult fault = world.run({"dance"});
    EXPECT_EQ(fault.status, 1);
    EXPECT_NE(fault.err.find(named), std::string::npos) << fault.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, E2eUsageCrosscheck, ::testing::Values("library", "outbox", "play", "watch"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---- Library listing ----

TEST(E2eLibraryCrosscheck, ListsEverySongWithTheTagsWritten)
{
    CliWorld world;
    const auto album = world.documents() / "Tagged";
    std::filesystem::create_directories(album);
    tool("sox -n -r 96000 -b 24 -c 2 " + quoted(world.file("a.wav")) + " synth 1.25 sine 440 vol 0.3");
    tool("flac -s --best -T TITLE=Aria -T ARTIST=Singer -T ALBUM=Tagged -T TRACKNUMBER=3 -T DISCNUMBER=2 -o " +
         quoted(album / "aria.flac") + " " + quoted(world.file("a.wav")));
    tool("sox -n -r 44100 -b 16 -c 1 " + quoted(world.file("b.wav")) + " synth 0.5 sine 440 vol 0.3");
    tool("ffmpeg -loglevel error -y -i " + quoted(world.file("b.wav")) +
         " -metadata title=Mono -metadata artist=Voice -metadata album=Tagged -metadata track=4 -write_id3v2 1 " +
         quoted(album / "mono.aiff"));

    const CliResult result = world.run({"library"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::map<std::string, picojson::object> songs;
    for (const std::string& line : lines(result.out)) {
        picojson::value v;
        ASSERT_TRUE(picojson::parse(v, line).empty()) << line;
        ASSERT_TRUE(v.is<picojson::object>());
        songs[v.get("path").to_str()] = v.get<picojson::object>();
    }
    ASSERT_EQ(songs.size(), 2u) << result.out;
    const picojson::object& aria = songs.at("Tagged/aria.flac");
    EXPECT_EQ(aria.at("title").to_str(), "Aria");
    EXPECT_EQ(aria.at("artist").to_str(), "Singer");
    EXPECT_EQ(aria.at("album").to_str(), "Tagged");
    EXPECT_EQ(aria.at("track").get<double>(), 3.0);
    EXPECT_EQ(aria.at("disc").get<double>(), 2.0);
    EXPECT_EQ(aria.at("format").to_str(), "FLAC");
    EXPECT_EQ(aria.at("sampleRate").get<double>(), 96000.0);
    EXPECT_EQ(aria.at("bitsPerSample").get<double>(), 24.0);
    EXPECT_EQ(aria.at("channels").get<double>(), 2.0);
    EXPECT_NEAR(aria.at("seconds").get<double>(), 1.25, 0.001);
    EXPECT_GT(aria.at("identifier").get<double>(), 0.0);
    const picojson::object& mono = songs.at("Tagged/mono.aiff");
    EXPECT_EQ(mono.at("title").to_str(), "Mono");
    EXPECT_EQ(mono.at("artist").to_str(), "Voice");
    EXPECT_EQ(mono.at("track").get<double>(), 4.0);
    EXPECT_EQ(mono.at("sampleRate").get<double>(), 44100.0);
    EXPECT_EQ(mono.at("bitsPerSample").get<double>(), 16.0);
    EXPECT_EQ(mono.at("channels").get<double>(), 1.0);
    EXPECT_NEAR(mono.at("seconds").get<double>(), 0.5, 0.001);
}

// AIFF-C files under their own extension: one of little-endian samples ("sowt", as FFmpeg writes it) is listed
// and plays bit for bit; an uncompressed one ("NONE", as sox writes it), which the readers leave alone, is not.
TEST(E2eLibraryCrosscheck, AifcFilesAreListedAndPlayWhenTheirSamplesAreRead)
{
    CliWorld world;
    const auto album = world.documents() / "Aifc";
    std::filesystem::create_directories(album);
    const auto wav = world.file("a.wav");
    tool("sox -n -r 44100 -b 16 -c 2 " + quoted(wav) + " synth 0.8 sine 997 sine 1499 vol 0.7 fade 0.01 0.8 0.01");
    tool("ffmpeg -loglevel error -y -i " + quoted(wav) + " -c:a pcm_s16le " + quoted(album / "sowt.aifc"));
    tool("sox " + quoted(wav) + " " + quoted(album / "none.aifc"));

    const CliResult listed = world.run({"library"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto songs = lines(listed.out);
    ASSERT_EQ(songs.size(), 1u) << listed.out;
    EXPECT_NE(songs[0].find("\"path\":\"Aifc/sowt.aifc\""), std::string::npos) << songs[0];
    EXPECT_NE(songs[0].find("\"format\":\"AIFF\""), std::string::npos) << songs[0];

    const std::vector<int32_t> source = decodeWithSox(wav, world.file(""));
    ASSERT_GT(source.size(), 60000u);
    const CliResult played = world.play({"--rate", "44100"});
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(lines(played.out).size(), 1u) << played.out;
    EXPECT_GE(findExact(world.captured(), source), 0) << "the AIFF-C file does not play sample for sample";
}

} // namespace

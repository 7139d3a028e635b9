// Skips and seeks sent by a remote while a loud tone plays, through the real command-line player into ALSA's
// `file` plugin: every jump fades the music out and back in, so the captured output never moves from one sample
// to the next by more than the tone itself does; skips over files of the playing album that were deleted land
// on a song that plays, and the remote is told that song. The same holds for a list of songs played out and for a
// pause and resume, at the songs' own rate and through the rate converters (PCM and DSD sources, PCM and DSD
// output), and every song is heard to its last sample: its end as the converter makes it offline.
#include "tests/tools/virelo-cli/CliRun.h"

#include "tests/support/DopStream.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"
#include "tests/support/WavWriter.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

using namespace clitest;

namespace
{

constexpr double kRate = 44100.0;
constexpr double kFrequency = 441.0;
constexpr double kAmplitude = 0.9;

/// A 24-bit stereo WAV of a cosine at 0.9 of full scale: every song starts on the tone's peak, so music that
/// comes back after a jump without fading in is a step from silence to the peak.
std::vector<int32_t> writeLoudTone(const std::filesystem::path& path, double seconds)
{
    const auto frames = static_cast<size_t>(kRate * seconds);
    std::vector<int32_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double v = kAmplitude * std::cos(2.0 * M_PI * kFrequency * static_cast<double>(i) / kRate);
        samples[2 * i] = samples[2 * i + 1] = static_cast<int32_t>(std::lround(v * 8388607.0));
    }
    EXPECT_TRUE(testsupport::writePcmWav(path, 2, static_cast<uint32_t>(kRate), 24, samples));
    return samples;
}

/// The largest step between neighbouring samples of one channel of interleaved stereo.
int64_t largestStep(const std::vector<int64_t>& samples, size_t& at)
{
    int64_t worst = 0;
    for (size_t i = 2; i < samples.size(); ++i) {
        const int64_t step = std::llabs(samples[i] - samples[i - 2]);
        if (step > worst) {
            worst = step;
            at = i;
        }
    }
    return worst;
}

TEST(CliJumpCrosscheck, SkipsAndSeeksFadeOutAndInWithoutAStep)
{
    CliWorld world;
    std::vector<int32_t> source;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        source = writeLoudTone(world.documents() / "Tones" / name, 40.0);

    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "4", "--rate", "44100",
                                      "Tones/a.wav", "Tones/b.wav", "Tones/c.wav"});
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return readText(world.file("out.txt")).find("playing") != std::string::npos; }))
        << readText(world.file("err.txt"));
    auto send = [&](const char* command, int afterMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        const CliResult reply = watch(world, std::string(R"({"command":")") + command + "\"}");
        EXPECT_EQ(reply.status, 0) << command << ": " << reply.err;
    };
    send("forward", 600);   // skip to the second song
    send("backward", 2000); // more than 4 s into it: back to its start (a seek)
    send("backward", 600);  // early in the song: the previous song
    send("forward", 600);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    kill(player, SIGTERM);
    const CliResult played = world.wait(player);
    EXPECT_EQ(played.status, 128 + SIGTERM) << played.err;

    // The tone's own steepest step, from the file's samples (as the 32-bit words the device takes).
    std::vector<int64_t> sourceWords(source.begin(), source.end());
    size_t unused = 0;
    const int64_t toneStep = largestStep(sourceWords, unused) * 256;

    const std::vector<int32_t> captured = world.captured();
    ASSERT_GT(captured.size(), 4u * 44100u) << "about 3 s of songs were played";
    // From the first loud sample on: the first song's own start (a cosine begins on its peak, and the output's
    // volume is still rising from silence then) is how the file begins, not a jump.
    const int64_t loud = static_cast<int64_t>(0.5 * kAmplitude * 2147483648.0);
    size_t first = 0;
    while (first < captured.size() && std::llabs(static_cast<int64_t>(captured[first])) < loud)
        ++first;
    first -= first % 2;
    ASSERT_LT(first, captured.size() / 4) << "the tone played";
    std::vector<int64_t> words(captured.begin() + static_cast<std::ptrdiff_t>(first), captured.end());
    size_t at = 0;
    const int64_t worst = largestStep(words, at);
    EXPECT_LE(worst, toneStep + toneStep / 100)
        << "a step of " << static_cast<double>(worst) / 2147483648.0 << " of full scale at frame " << (first + at) / 2
        << "; the tone's own steepest is " << static_cast<double>(toneStep) / 2147483648.0;

    // Each request made the music stop and come back: a silent stretch between loud stretches.
    int gaps = 0;
    bool wasLoud = false;
    bool silenceSinceLoud = false;
    size_t silentRun = 0;
    for (size_t i = 0; i < captured.size(); i += 2) {
        silentRun = captured[i] == 0 ? silentRun + 1 : 0;
        if (silentRun >= 16)
            silenceSinceLoud = true;
        if (std::llabs(static_cast<int64_t>(captured[i])) >= loud) {
            if (wasLoud && silenceSinceLoud)
                ++gaps;
            wasLoud = true;
            silenceSinceLoud = false;
        }
    }
    EXPECT_GE(gaps, 4) << "every skip and seek interrupted the tone";
}

// An album whose files were deleted while it plays, skipped through by a remote: the files that are gone are
// passed over and each reply names the song that now plays. Tagged by ffmpeg so the songs form one album.
TEST(CliJumpCrosscheck, RemoteSkipsPassOverDeletedFilesOfThePlayingAlbum)
{
    CliWorld world;
    const char* titles[] = {"One", "Two", "Three", "Four"};
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(world.documents() / "Album" / ("0" + std::to_string(i + 1) + ".wav"));
        std::filesystem::create_directories(files.back().parent_path());
        tool("ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=" + std::to_string(300 + 100 * i) +
             ":duration=40 -ac 2 -metadata title=" + titles[i] + " -metadata album=Gone -metadata artist=Tester " +
             "-metadata track=" + std::to_string(i + 1) + " " + quoted(files.back()));
    }
    // At the songs' own pace: each remote request is a `virelo-cli watch` process of its own, and the slower the
    // songs play the less of one passes while the next request starts.
    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm});
    for (int i = 0; i < 400 && readText(world.file("out.txt")).find("playing") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(readText(world.file("out.txt")).find("Album/01.wav"), std::string::npos)
        << readText(world.file("out.txt")) << readText(world.file("err.txt"));
    ASSERT_TRUE(std::filesystem::remove(files[1]));

    auto titleAfter = [&](const char* command) {
        const CliResult reply = watch(world, std::string(R"({"command":")") + command + "\"}");
        EXPECT_EQ(reply.status, 0) << reply.err;
        return reply.out;
    };
    EXPECT_NE(titleAfter("forward").find(R"("songTitle":"Three")"), std::string::npos) << "past the deleted file";
    // Backward restarts a song that has played 4 s or more and goes to the previous song only before that: on a
    // loaded machine starting the request's process can take that long. A restart rewinds the song, so the next
    // request comes early in it; every reply names the song that now plays, never the deleted one.
    std::string back = titleAfter("backward");
    std::string replies = back;
    for (int restarts = 0; restarts < 8 && back.find(R"("songTitle":"Three")") != std::string::npos; ++restarts) {
        back = titleAfter("backward");
        replies += back;
    }
    EXPECT_NE(back.find(R"("songTitle":"One")"), std::string::npos) << "back past it: " << replies;
    const std::string state = watch(world, R"({"command":"retrievePlayingState"})").out;
    EXPECT_NE(state.find(R"("playing":true)"), std::string::npos) << state;

    kill(player, SIGTERM);
    const CliResult played = world.wait(player);
    EXPECT_EQ(played.status, 128 + SIGTERM) << played.err;
    EXPECT_EQ(played.out.find("Album/02.wav"), std::string::npos) << played.out;
}

// ---- Songs played out, pause and resume: at the songs' own rate and through the converters ----

enum class Source { Wav44k, Flac96k, Dsf64 };

struct PlayCase {
    const char* name;
    Source source;
    std::vector<std::string> options;
    bool dsdOutput; // the capture carries DSD over PCM
};

const PlayCase kPlayCases[] = {
    {"Pcm44kNative", Source::Wav44k, {"--rate", "44100"}, false},
    {"Pcm44kTo88k", Source::Wav44k, {"--rate", "88200"}, false},
    {"Pcm96kTo48k", Source::Flac96k, {"--rate", "48000"}, false},
    {"Dsd64ToPcm44k", Source::Dsf64, {"--rate", "44100"}, false},
    {"Pcm44kToDsd64", Source::Wav44k, {"--dsd"}, true},
    {"Dsd64Native", Source::Dsf64, {"--dsd"}, true},
};

uint32_t sourceRate(Source s)
{
    return s == Source::Flac96k ? 96000 : s == Source::Dsf64 ? 2822400 : 44100;
}

double songTone(Source s)
{
    return s == Source::Flac96k ? 480.0 : 441.0;
}

/// A song's loud tone at sample i of `frames`: it rises from silence over its first 5 ms and returns to silence
/// over its last 5 ms (raised cosines), as music does. (A tone that starts or stops mid-slope is a kink that a
/// converter shows, rightly, with a ripple steeper than the tone.)
double songSample(size_t i, size_t frames, double rate, double frequency, double amplitude)
{
    const auto edge = static_cast<size_t>(0.005 * rate);
    double envelope = 1.0;
    const size_t fromEdge = std::min(i, frames - 1 - i);
    if (fromEdge < edge)
        envelope = 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(fromEdge) / static_cast<double>(edge));
    return amplitude * envelope * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate);
}

/// The song's samples as the 24-bit words of a PCM file, `seconds` of it and then `pad` seconds of silence
/// (interleaved stereo).
std::vector<int32_t> songWords(uint32_t rate, double frequency, double seconds, double pad)
{
    const auto frames = static_cast<size_t>(rate * seconds);
    std::vector<int32_t> samples(2 * (frames + static_cast<size_t>(rate * pad)), 0);
    for (size_t i = 0; i < frames; ++i) {
        const double v = songSample(i, frames, rate, frequency, kAmplitude);
        samples[2 * i] = samples[2 * i + 1] = static_cast<int32_t>(std::lround(v * 8388607.0));
    }
    return samples;
}

void writeWav24(const std::filesystem::path& path, uint32_t rate, const std::vector<int32_t>& samples)
{
    testsupport::WavFmt fmt;
    fmt.channels = 2;
    fmt.sampleRate = rate;
    fmt.bitsPerSample = 24;
    const testsupport::Bytes bytes = testsupport::makeWav(fmt, testsupport::packPcmLE(samples, 24));
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(testsupport::writeFile(path, bytes.data(), bytes.size()));
}

/// Writes a song of the case's kind: `seconds` of the loud tone (DSD at half modulation, which is PCM's full
/// scale) followed by `pad` seconds of silence.
void writeSong(const std::filesystem::path& path, Source s, double seconds, double pad, const CliWorld& world)
{
    const uint32_t rate = sourceRate(s);
    std::filesystem::create_directories(path.parent_path());
    if (s == Source::Dsf64) {
        const auto bits = static_cast<size_t>(rate * seconds);
        std::vector<uint8_t> tone(bits / 8, 0);
        testsupport::TestDeltaSigma modulator;
        for (size_t i = 0; i < bits; ++i)
            if (modulator.step(songSample(i, bits, rate, songTone(s), kAmplitude / 2.0)))
                tone[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
        tone.resize(tone.size() + static_cast<size_t>(rate * pad / 8), 0x69); // the silence pattern
        testsupport::DsfSpec spec;
        spec.sampleCount = tone.size() * 8;
        spec.dsd = {tone, tone};
        ASSERT_TRUE(testsupport::writeDsf(path, spec));
        return;
    }
    const std::vector<int32_t> words = songWords(rate, songTone(s), seconds, pad);
    if (s == Source::Wav44k) {
        writeWav24(path, rate, words);
        return;
    }
    const auto wav = world.file("flac-source.wav");
    writeWav24(wav, rate, words);
    tool("flac -s -f -o " + quoted(path) + " " + quoted(wav));
}

/// The output's two channels as floats at the output rate. DSD over PCM is decoded by FFmpeg to 44.1 kHz.
std::vector<std::vector<double>> outputChannels(const CliWorld& world, bool dsdOutput, double& rate)
{
    std::vector<std::vector<double>> out(2);
    if (!dsdOutput) {
        const std::vector<int32_t> words = world.captured();
        for (size_t i = 0; i + 1 < words.size(); i += 2)
            for (int ch = 0; ch < 2; ++ch)
                out[ch].push_back(static_cast<double>(words[i + ch]) / 2147483648.0);
        return out;
    }
    const testsupport::DopStream dop = testsupport::unpackDop(testsupport::readBytes(world.captureFile()));
    EXPECT_TRUE(dop.markersAlternate);
    testsupport::DsfSpec played;
    played.sampleRate = static_cast<uint32_t>(rate);
    played.sampleCount = dop.ch[0].size() * 8;
    played.dsd = {dop.ch[0], dop.ch[1]};
    EXPECT_TRUE(testsupport::writeDsf(world.file("played.dsf"), played));
    const auto raw = world.file("played.raw");
    tool("ffmpeg -v error -y -i " + quoted(world.file("played.dsf")) + " -ar 44100 -ac 2 -f f32le " + quoted(raw));
    const std::vector<uint8_t> bytes = testsupport::readBytes(raw);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8)
        for (int ch = 0; ch < 2; ++ch) {
            float v = 0.0f;
            std::memcpy(&v, bytes.data() + i + 4 * ch, 4);
            out[ch].push_back(v);
        }
    rate = 44100.0;
    return out;
}

/// The steepest step between neighbouring samples of either channel from `from` on, and where it is.
double steepestStep(const std::vector<std::vector<double>>& x, size_t from, size_t to, size_t& at)
{
    double worst = 0.0;
    for (const auto& channel : x)
        for (size_t i = std::max<size_t>(from, 1); i < std::min(to, channel.size()); ++i) {
            const double step = std::fabs(channel[i] - channel[i - 1]);
            if (step > worst) {
                worst = step;
                at = i;
            }
        }
    return worst;
}

/// Checks that no step of the output exceeds the tone's own steepest one, measured on the output itself over
/// a stretch in the middle of the tone (so converters and modulators count with their own gain), and that this
/// is the step of a tone of the given amplitude at the output rate.
void expectNoStepBeyondTheTone(const std::vector<std::vector<double>>& x, double rate, double frequency,
                               double amplitude)
{
    const std::vector<double>& left = x[0];
    size_t first = 0;
    while (first < left.size() && std::fabs(left[first]) < 0.5 * amplitude)
        ++first;
    const auto steadyFrom = first + static_cast<size_t>(0.2 * rate);
    const auto steadyTo = steadyFrom + static_cast<size_t>(0.1 * rate);
    ASSERT_LT(steadyTo, left.size()) << "the tone played";
    size_t unused = 0;
    const double toneStep = steepestStep(x, steadyFrom, steadyTo, unused);
    EXPECT_NEAR(toneStep, amplitude * 2.0 * std::sin(M_PI * frequency / rate), 0.05 * toneStep)
        << "the tone's own steepest step";
    size_t at = 0;
    const double worst = steepestStep(x, 0, left.size(), at);
    EXPECT_LE(worst, toneStep * 1.02 + 1e-4)
        << "a step of " << worst << " of full scale at frame " << at << " (" << static_cast<double>(at) / rate
        << " s); the tone's own steepest is " << toneStep;
}

/// The stretches of music of a channel: [start, end) between runs of at least `gap` samples below -60 dB of full
/// scale. (The loud tone stays below that for less than a microsecond around its zero crossings.)
std::vector<std::pair<size_t, size_t>> musicStretches(const std::vector<double>& x, size_t gap)
{
    std::vector<std::pair<size_t, size_t>> stretches;
    size_t quiet = gap;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) < 1e-3) {
            ++quiet;
            continue;
        }
        if (quiet >= gap)
            stretches.emplace_back(i, i + 1);
        stretches.back().second = i + 1;
        quiet = 0;
    }
    return stretches;
}

/// The last sample of x[from, to) louder than `level`, plus one (from when none).
size_t endOfLoud(const std::vector<double>& x, size_t from, size_t to, double level)
{
    for (size_t i = to; i > from; --i)
        if (std::fabs(x[i - 1]) > level)
            return i;
    return from;
}

class CliSongsCrosscheck : public ::testing::TestWithParam<PlayCase>
{
protected:
    /// The DSD rate of the output, or the PCM rate.
    double outputRate() const
    {
        const PlayCase& c = GetParam();
        if (c.options.size() == 2 && c.options[0] == "--rate")
            return std::stod(c.options[1]);
        return sourceRate(c.source) >= 2822400 ? sourceRate(c.source) : 2822400.0;
    }
    std::vector<std::string> args(std::vector<std::string> more, double speed) const
    {
        std::vector<std::string> a = {"play", "--device", testsupport::kCapturePcm, "--speed", std::to_string(speed)};
        a.insert(a.end(), GetParam().options.begin(), GetParam().options.end());
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    CliWorld world;
};

// Three songs of a loud tone played out as a list: each is heard to its last sample (with a converter: what it
// makes of the song offline, the end of its delay line included), and the output steps nowhere, at the ends and
// starts of the songs included, by more than the tone does.
TEST_P(CliSongsCrosscheck, AListPlaysEverySongToItsEndWithoutAStep)
{
    const PlayCase& c = GetParam();
    const char* extension = c.source == Source::Dsf64 ? ".dsf" : c.source == Source::Flac96k ? ".flac" : ".wav";
    std::vector<std::string> paths;
    for (const char* name : {"a", "b", "c"}) {
        paths.push_back(std::string("Tones/") + name + extension);
        writeSong(world.documents() / paths.back(), c.source, 1.0, 0.0, world);
    }
    const CliResult played = world.run(args(paths, 20.0));
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(lines(played.out).size(), 3u) << played.out;

    double rate = outputRate();
    const std::vector<std::vector<double>> out = outputChannels(world, c.dsdOutput, rate);
    // A DSD stream carries PCM's full scale at half modulation.
    expectNoStepBeyondTheTone(out, rate, songTone(c.source), c.dsdOutput ? kAmplitude / 2.0 : kAmplitude);
    // No offline reference has the fades the player gives a DSD song by design: through the DSD chain the last
    // 50 ms of every song, and through the PCM player's decimation its first and last 512 one-bit samples (whose
    // full-scale noise leaves a trace in the band). Those ends are compared in the player's own tests.
    if (c.dsdOutput || c.source == Source::Dsf64)
        return;

    // The song's end as the converter makes it offline: the same song with silence after it, through dsptool
    // (at the song's own rate, the file's samples).
    const uint32_t songRate = sourceRate(c.source);
    const auto padded = world.file("padded.wav");
    writeWav24(padded, songRate, songWords(songRate, songTone(c.source), 1.0, 0.05));
    std::vector<double> reference;
    if (rate == songRate) {
        const std::vector<int32_t> words = decodeWithSox(padded, world.file(""));
        for (size_t i = 0; i < words.size(); i += 2)
            reference.push_back(static_cast<double>(words[i]) / 2147483648.0);
    } else {
        const auto offline = world.file("offline.wav");
        tool(std::string(VIRELO_DSPTOOL_PATH) + " hq --rate " + std::to_string(static_cast<int>(rate)) + " " +
             quoted(padded) + " " + quoted(offline));
        const std::vector<int32_t> words = decodeWithSox(offline, world.file(""));
        for (size_t i = 0; i < words.size(); i += 2)
            reference.push_back(static_cast<double>(words[i]) / 2147483648.0);
    }
    // Aligned where the music ends: the last sample above -60 dB of full scale.
    const size_t referenceEnd = endOfLoud(reference, 0, reference.size(), 1e-3);
    const auto window = static_cast<size_t>(0.02 * rate);
    const auto after = static_cast<size_t>(0.002 * rate);
    ASSERT_GT(referenceEnd, window + 8);
    ASSERT_LE(referenceEnd + after, reference.size());
    // Songs follow one another after a silence, however short (a song that started over would show as a fourth).
    const auto stretches = musicStretches(out[0], static_cast<size_t>(0.0002 * rate) + 1);
    std::string found;
    for (const auto& [from, to] : stretches)
        found += " " + std::to_string(static_cast<double>(from) / rate) + " s for " +
                 std::to_string(static_cast<double>(to - from) / rate) + " s;";
    ASSERT_EQ(stretches.size(), 3u) << "three songs with silence between them, not" << found;
    for (size_t song = 0; song < stretches.size(); ++song) {
        const size_t end = endOfLoud(out[0], stretches[song].first, stretches[song].second, 1e-3);
        ASSERT_GT(end, stretches[song].first + window);
        // The best of a few alignments around the ends found, should a sample near the threshold round across it.
        double best = 1.0;
        for (int shift = -8; shift <= 8; ++shift) {
            double worst = 0.0;
            for (size_t i = 0; i < window + after; ++i) {
                const size_t at = end - window + i + static_cast<size_t>(shift);
                const double played = at < out[0].size() ? out[0][at] : 0.0;
                worst = std::max(worst, std::fabs(played - reference[referenceEnd - window + i]));
            }
            best = std::min(best, worst);
        }
        EXPECT_LT(best, 1e-5) << "song " << song << ": its last 20 ms differ from the converter's offline result";
    }
}

// One long song paused and resumed from the watch: the music fades out and comes back fading in from silence,
// never stepping by more than the tone does, at the song's own rate and through the converters.
TEST_P(CliSongsCrosscheck, PauseAndResumeFromTheWatchWithoutAStep)
{
    const PlayCase& c = GetParam();
    const char* extension = c.source == Source::Dsf64 ? ".dsf" : c.source == Source::Flac96k ? ".flac" : ".wav";
    const std::string path = std::string("Tones/long") + extension;
    writeSong(world.documents() / path, c.source, 20.0, 0.0, world);
    // Repeated, so that the song is still playing when a remote's request arrives: on a loaded machine starting
    // `virelo-cli watch` alone can take longer than the five seconds the song lasts at this pace.
    const pid_t player = world.start(args({"--repeat", path}, 4.0));
    // Each wait ends as soon as its condition holds; the deadline is generous, as a loaded machine can take
    // half a minute and more to start the player, convert its first data and sound it.
    auto waitFor = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return true;
    };
    auto capturedBytes = [&] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(world.captureFile(), ec);
        return ec ? uintmax_t{0} : size;
    };
    // The bytes captured since the song began to sound: the output runs silent (DSD over PCM: the silence pattern
    // under its markers) until the player has its first data and starts. The capture is read until that start is
    // found.
    std::optional<uintmax_t> musicFrom;
    auto musicBytes = [&] {
        if (!musicFrom) {
            const std::vector<uint8_t> bytes = testsupport::readBytes(world.captureFile());
            auto silentByte = [](uint32_t b) { return b == 0x69 || b == 0x96; };
            for (size_t at = 0; at + 4 <= bytes.size() && !musicFrom; at += 4) {
                const auto word = static_cast<uint32_t>(testsupport::wordAt(bytes, at));
                if (c.dsdOutput ? !silentByte((word >> 16) & 0xffu) || !silentByte((word >> 8) & 0xffu) : word != 0)
                    musicFrom = at;
            }
            if (!musicFrom)
                return uintmax_t{0};
        }
        const uintmax_t size = capturedBytes();
        return size > *musicFrom ? size - *musicFrom : uintmax_t{0};
    };
    // Play and pause from the watch, then the player's state as the watch reads it, until it is the wanted one.
    // The reply says the new state; on a loaded machine it can come later than `virelo-cli watch` waits for one
    // (ten seconds). The request was delivered all the same, so a late reply alone is no failure: the state the
    // player then reports tells whether it was carried out. A request lost or refused still fails.
    auto toggleTo = [&](bool playing) {
        const std::string wanted = playing ? R"("playing":true)" : R"("playing":false)";
        const CliResult reply = watch(world, R"({"command":"play"})");
        if (reply.status == 0)
            EXPECT_NE(reply.out.find(wanted), std::string::npos) << reply.out;
        else
            EXPECT_NE(reply.err.find("did not answer"), std::string::npos) << reply.status << ": " << reply.err;
        return waitFor([&] {
            return watch(world, R"({"command":"retrievePlayingState"})").out.find(wanted) != std::string::npos;
        });
    };
    // About a second of the song, then pause; a moment paused (the output does not run on while paused), then
    // play on for about a second.
    const uintmax_t second = static_cast<uintmax_t>(c.dsdOutput ? outputRate() / 16.0 * 8.0 : outputRate() * 8.0);
    ASSERT_TRUE(waitFor([&] { return musicBytes() > second; })) << readText(world.file("err.txt"));
    ASSERT_TRUE(toggleTo(false)) << "paused";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(toggleTo(true)) << "playing again";
    const uintmax_t resumed = capturedBytes();
    ASSERT_TRUE(waitFor([&] { return capturedBytes() > resumed + second; }));
    kill(player, SIGTERM);
    const CliResult result = world.wait(player);
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;

    double rate = outputRate();
    const std::vector<std::vector<double>> out = outputChannels(world, c.dsdOutput, rate);
    expectNoStepBeyondTheTone(out, rate, songTone(c.source), c.dsdOutput ? kAmplitude / 2.0 : kAmplitude);
    if (!c.dsdOutput) {
        // The pause made a silence between two stretches of music.
        EXPECT_GE(musicStretches(out[0], static_cast<size_t>(0.0002 * rate) + 1).size(), 2u)
            << "the music stopped and came back";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, CliSongsCrosscheck, ::testing::ValuesIn(kPlayCases), testsupport::byName);

} // namespace

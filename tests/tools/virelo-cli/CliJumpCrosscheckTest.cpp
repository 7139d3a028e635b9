// Skips and seeks sent by a remote while a loud tone plays, through the real command-line player into ALSA's
// `file` plugin: every jump fades the music out and back in, so the captured output never moves from one sample
// to the next by more than the tone itself does; skips over files of the playing album that were deleted land
// on a song that plays, and the remote is told that song.
#include "tests/tools/virelo-cli/CliRun.h"

#include "tests/support/WavWriter.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <csignal>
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
    testsupport::WavFmt fmt;
    fmt.channels = 2;
    fmt.sampleRate = static_cast<uint32_t>(kRate);
    fmt.bitsPerSample = 24;
    const testsupport::Bytes bytes = testsupport::makeWav(fmt, testsupport::packPcmLE(samples, 24));
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(testsupport::writeFile(path, bytes.data(), bytes.size()));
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
        << "a step of " << static_cast<double>(worst) / 2147483648.0 << " of full scale at frame "
        << (first + at) / 2 << "; the tone's own steepest is " << static_cast<double>(toneStep) / 2147483648.0;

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
    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "2"});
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
    EXPECT_NE(titleAfter("backward").find(R"("songTitle":"One")"), std::string::npos) << "back past it";
    const std::string state = watch(world, R"({"command":"retrievePlayingState"})").out;
    EXPECT_NE(state.find(R"("playing":true)"), std::string::npos) << state;

    kill(player, SIGTERM);
    const CliResult played = world.wait(player);
    EXPECT_EQ(played.status, 128 + SIGTERM) << played.err;
    EXPECT_EQ(played.out.find("Album/02.wav"), std::string::npos) << played.out;
}

} // namespace

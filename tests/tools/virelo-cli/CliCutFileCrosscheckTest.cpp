// A song file cut short in place while the command-line player plays it (a copy still being written, a file
// replaced): the song ends at the cut like any song, and the list goes on with the next one. Through the real
// player into ALSA's `file` plugin; WAV and AIFF made by sox, DSF by the test-support writer.
#include "tests/tools/virelo-cli/CliRun.h"

#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <chrono>
#include <thread>

using namespace clitest;

namespace
{

struct CutCase {
    const char* name;
    const char* extension;
    bool dsdOutput; // DSD over PCM output (the DSD-output player) instead of PCM
};

class E2eCutFileCrosscheck : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(E2eCutFileCrosscheck, TheNextSongPlaysAfterTheCut)
{
    const CutCase& c = GetParam();
    CliWorld world;
    const std::string cutName = std::string("Cut/first.") + c.extension;
    const auto cutPath = world.documents() / cutName;
    std::filesystem::create_directories(cutPath.parent_path());
    if (std::string(c.extension) == "dsf") {
        testsupport::DsfSpec spec;
        spec.sampleCount = 2822400ull * 20;
        const auto channel = testsupport::TestDeltaSigma::sine(1000.0, 0.3, 2822400.0, spec.sampleCount);
        spec.dsd = {channel, channel};
        ASSERT_TRUE(testsupport::writeDsf(cutPath, spec));
    } else {
        // Longer than the PCM player's ring (about 24 s at 44.1 kHz), which reads that far ahead at once.
        tool("sox -n -r 44100 -b 16 -c 2 " + quoted(cutPath) + " synth 60 sine 440 vol 0.5");
    }
    tool("sox -n -r 44100 -b 16 -c 2 " + quoted(world.documents() / "Cut/second.wav") + " synth 0.5 sine 660 vol 0.5");

    std::vector<std::string> args = {"play", "--device", testsupport::kCapturePcm, "--speed", "20"};
    if (c.dsdOutput)
        args.push_back("--dsd");
    args.insert(args.end(), {cutName, "Cut/second.wav"});
    const pid_t pid = world.start(args);
    for (int i = 0; i < 400 && readText(world.file("out.txt")).find("playing") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Cut to half (30 s of the 60, or 10 s of the 20 of DSD): beyond what the player has read ahead by now.
    std::filesystem::resize_file(cutPath, std::filesystem::file_size(cutPath) / 2);

    const CliResult result = world.wait(pid);
    EXPECT_EQ(result.status, 0) << result.err;
    const auto out = lines(result.out);
    ASSERT_EQ(out.size(), 2u) << result.out;
    EXPECT_NE(out[0].find(cutName), std::string::npos) << out[0];
    EXPECT_NE(out[1].find("Cut/second.wav"), std::string::npos) << "the list went on after the cut: " << out[1];
}

INSTANTIATE_TEST_SUITE_P(Formats, E2eCutFileCrosscheck,
                         ::testing::Values(CutCase{"Wav", "wav", false}, CutCase{"Aiff", "aiff", false},
                                           CutCase{"Dsf", "dsf", false}, CutCase{"DsfOnDsdOutput", "dsf", true}),
                         testsupport::byName);

} // namespace

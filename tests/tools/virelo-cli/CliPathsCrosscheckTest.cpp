// virelo-cli play takes a song of the library however its path is written: relative to Documents, absolute (as a
// shell's completion writes it), or relative to the folder it runs in, dot segments and all. A path that names a
// file outside Documents, or leads out of it with "..", is refused. The song is made by sox.
#include "tests/tools/virelo-cli/CliRun.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using clitest::CliResult;
using clitest::CliWorld;

struct PathCase {
    const char* name;
    const char* folder;   // where the player runs, below the world's folder ("" for the world's folder itself)
    const char* argument; // "{docs}" and "{world}" stand for those folders
    bool accepted;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<PathCase> kCases = {
    {"RelativeToDocuments", "", "Album/01.wav", true},
    {"Absolute", "", "{docs}/Album/01.wav", true},
    {"AbsoluteWithDotSegments", "", "{docs}/./Album/../Album//01.wav", true},
    {"RelativeToTheCurrentFolder", "data/virelo/Documents/Album", "01.wav", true},
    {"DotSlashFromAnotherFolder", "data", "./virelo/Documents/Album/01.wav", true},
    {"DotDotThatStaysInside", "data/virelo/Documents/Album", "../Album/01.wav", true},
    {"OutsideDocumentsRefused", "", "./outside.wav", false},
    {"AbsoluteOutsideDocumentsRefused", "", "{world}/outside.wav", false},
    {"EscapeWithDotDotRefused", "data/virelo/Documents", "../loose.wav", false},
    {"EscapeFromDocumentsRefused", "", "Album/../../loose.wav", false},
};

std::string expand(std::string text, const CliWorld& world)
{
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{docs}", world.documents().string()},
                                     {"{world}", world.file("").string()}}) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    }
    return text;
}

class CliPathForms : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(CliPathForms, NamesTheSongOrIsRefused)
{
    const PathCase& c = GetParam();
    CliWorld world;
    std::filesystem::create_directories(world.documents() / "Album");
    const std::string tone = " synth 0.3 sine 440 vol 0.3";
    clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(world.documents() / "Album/01.wav") + tone);
    // Real songs that are no songs of the library: one beside Documents, one in the world's folder.
    clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(world.file("data/virelo/loose.wav")) + tone);
    clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(world.file("outside.wav")) + tone);
    world.workingDirectory = world.file(c.folder);

    const std::string argument = expand(c.argument, world);
    const CliResult result = world.play({argument});

    if (c.accepted) {
        EXPECT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> lines = clitest::lines(result.out);
        ASSERT_FALSE(lines.empty()) << result.err;
        EXPECT_EQ(lines.front().rfind("playing Album/01.wav", 0), 0u) << result.out;
    } else {
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.err.find("'" + argument + "' is not a song of the library"), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("playing"), std::string::npos) << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliPathForms, ::testing::ValuesIn(kCases), testsupport::indexedByName);

} // namespace

// The audio types of the desktop entry: the MIME definition we install builds a database with the desktop's own
// tool, a generated WSD file resolves to audio/x-wsd through that database (by name and by its contents alone),
// and every type the entry claims is known to the system's database or to ours. Skipped without
// update-mime-database (and, for the look-ups, gio).
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/support/WsdWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const fs::path mimeSourceDir{VIRELO_SOURCE_DIR};
const fs::path mimeDefinition = mimeSourceDir / "resources" / "linux" / "org.virelo.player.mime.xml";
const fs::path desktopEntry = mimeSourceDir / "resources" / "linux" / "org.virelo.player.desktop";
const fs::path systemMime = "/usr/share/mime";

std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

/// The value of a key of the desktop entry's main group.
std::string desktopValue(const std::string& key)
{
    std::istringstream in(slurp(desktopEntry));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

/// Types named in a database's aliases file (aliases and the types they stand for).
std::set<std::string> aliasesIn(const fs::path& mimeDir)
{
    std::set<std::string> names;
    std::istringstream in(slurp(mimeDir / "aliases"));
    for (std::string alias, type; in >> alias >> type;)
        names.insert(alias);
    return names;
}

/// A database of our definition alone, built by the desktop's own tool in a temporary data folder.
class MimeDatabase
{
public:
    MimeDatabase()
    {
        fs::create_directories(mimeDir() / "packages");
        fs::copy_file(mimeDefinition, mimeDir() / "packages" / "org.virelo.player.xml");
        // Run with the folder as the data home, so that the tool has no search-path note to make: whatever it
        // writes to the error stream is a complaint about the definition.
        status = testsupport::runCommand("XDG_DATA_HOME=" + quoted(dataHome()) + " update-mime-database " +
                                         quoted(mimeDir()) + " > " + quoted(dir.file("out.txt")) + " 2> " +
                                         quoted(dir.file("err.txt")));
        errors = slurp(dir.file("err.txt"));
    }
    fs::path dataHome() const { return dir.path() / "data"; }
    fs::path mimeDir() const { return dataHome() / "mime"; }
    /// The type gio finds for a file with this database beside the system's.
    std::string contentType(const fs::path& file) const
    {
        return testsupport::commandOutput("XDG_DATA_HOME=" + quoted(dataHome()) +
                                          " XDG_DATA_DIRS=/usr/local/share:/usr/share gio info -a "
                                          "standard::content-type " +
                                          quoted(file) + " 2>/dev/null | sed -n 's/^ *standard::content-type: //p'");
    }

    testsupport::TempDir dir;
    int status = -1;
    std::string errors;
};

bool haveMimeTool()
{
    return testsupport::haveProgram("update-mime-database");
}

} // namespace

TEST(DesktopMimeTypes, TheDefinitionBuildsADatabaseWithoutComplaint)
{
    if (!haveMimeTool())
        GTEST_SKIP() << "update-mime-database is missing";
    if (testsupport::haveProgram("xmllint")) {
        EXPECT_EQ(testsupport::runCommand("xmllint --noout " + quoted(mimeDefinition)), 0) << "well-formed XML";
    }
    MimeDatabase database;
    ASSERT_EQ(database.status, 0) << database.errors;
    EXPECT_EQ(database.errors, "");
    EXPECT_NE(slurp(database.mimeDir() / "globs2").find("audio/x-wsd:*.wsd"), std::string::npos);
    EXPECT_NE(slurp(database.mimeDir() / "magic").find("1bit"), std::string::npos);
    EXPECT_NE(slurp(database.mimeDir() / "aliases").find("audio/aiff audio/x-aiff"), std::string::npos);
}

struct WsdFileCase {
    std::string name;
    std::string fileName;
};

class GeneratedWsdFile : public ::testing::TestWithParam<WsdFileCase>
{
};

// A WSD file made by our fixture writer, found by its name and by its first bytes when it has no extension.
TEST_P(GeneratedWsdFile, ResolvesToTheWsdType)
{
    if (!haveMimeTool() || !testsupport::haveProgram("gio"))
        GTEST_SKIP() << "update-mime-database or gio is missing";
    MimeDatabase database;
    ASSERT_EQ(database.status, 0) << database.errors;
    testsupport::WsdSpec spec;
    spec.dsd = {std::vector<uint8_t>(4096, 0x69), std::vector<uint8_t>(4096, 0x96)};
    spec.title = "Tone";
    const fs::path file = database.dir.file(GetParam().fileName);
    ASSERT_TRUE(testsupport::writeWsd(file, spec));
    EXPECT_EQ(database.contentType(file), "audio/x-wsd");
}

INSTANTIATE_TEST_SUITE_P(DesktopMimeTypes, GeneratedWsdFile,
                         ::testing::Values(WsdFileCase{"ByItsName", "tone.wsd"},
                                           WsdFileCase{"ByItsNameInCapitals", "TONE.WSD"},
                                           WsdFileCase{"ByItsContentsAlone", "tone"}),
                         testsupport::indexedByName);

// The association of the desktop entry works for every type it names: each is a type or an alias of the system's
// database or of ours.
TEST(DesktopMimeTypes, EveryTypeTheEntryClaimsIsKnown)
{
    if (!haveMimeTool())
        GTEST_SKIP() << "update-mime-database is missing";
    if (!fs::exists(systemMime / "aliases"))
        GTEST_SKIP() << "no shared MIME database on this system";
    MimeDatabase database;
    ASSERT_EQ(database.status, 0) << database.errors;
    const std::set<std::string> systemAliases = aliasesIn(systemMime), ourAliases = aliasesIn(database.mimeDir());
    std::istringstream types(desktopValue("MimeType"));
    int claimed = 0;
    for (std::string type; std::getline(types, type, ';');) {
        if (type.empty())
            continue;
        ++claimed;
        const bool known = fs::exists(systemMime / (type + ".xml")) || systemAliases.count(type) != 0 ||
                           fs::exists(database.mimeDir() / (type + ".xml")) || ourAliases.count(type) != 0;
        EXPECT_TRUE(known) << type << " is known to no MIME database";
    }
    EXPECT_GE(claimed, 10);
}

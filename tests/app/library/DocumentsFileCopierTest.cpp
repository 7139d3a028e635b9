#include "app/library/DocumentsFileCopier.h"

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::TempDir;
using Result = DocumentsFileCopier::Result;

namespace
{

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFileText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DocumentsFileCopierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(documents());
        fs::create_directories(outside());
        fs::create_directories(staging());
    }
    fs::path documents() const { return tmp.path() / "Documents"; }
    fs::path outside() const { return tmp.path() / "Home"; }
    fs::path staging() const { return tmp.path() / "Staging"; }

    TempDir tmp;
};

} // namespace

TEST_F(DocumentsFileCopierTest, ACopyTakesTheNextFreeNameAndLeavesTheOriginalAndTheOthersUntouched)
{
    const fs::path source = outside() / "song.flac";
    writeFileText(source, "new song");
    writeFileText(documents() / "song.flac", "first");
    writeFileText(documents() / "song - 1.flac", "second");

    const auto outcome = DocumentsFileCopier::copyFile(source.string(), documents().string());
    ASSERT_EQ(outcome.result, Result::copied);
    EXPECT_EQ(outcome.destination, (documents() / "song - 2.flac").string());
    EXPECT_EQ(readAll(documents() / "song - 2.flac"), "new song");
    EXPECT_EQ(readAll(documents() / "song.flac"), "first");
    EXPECT_EQ(readAll(documents() / "song - 1.flac"), "second");
    EXPECT_EQ(readAll(source), "new song") << "the user's own file stays where it was";
    EXPECT_EQ(namesIn(documents()), (std::vector<std::string>{"song - 1.flac", "song - 2.flac", "song.flac"}))
        << "no temporary file is left behind";
}

TEST_F(DocumentsFileCopierTest, OnlyRegularFilesAreCopied)
{
    const fs::path fifo = outside() / "pipe.flac";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading would block without a writer: the copier must refuse it at once.
    EXPECT_EQ(DocumentsFileCopier::copyFile(fifo.string(), documents().string()).result, Result::notRegularFile);
    EXPECT_EQ(DocumentsFileCopier::copyFile((outside() / "missing.flac").string(), documents().string()).result,
              Result::notFound);
    EXPECT_EQ(DocumentsFileCopier::copyFile(outside().string(), documents().string()).result, Result::notRegularFile);
    EXPECT_TRUE(namesIn(documents()).empty());
}

TEST_F(DocumentsFileCopierTest, AMissingDestinationFolderFailsWithNothingWritten)
{
    const fs::path source = outside() / "song.wav";
    writeFileText(source, "x");
    const auto outcome = DocumentsFileCopier::copyFile(source.string(), (tmp.path() / "nowhere").string());
    EXPECT_EQ(outcome.result, Result::writeFailed);
    EXPECT_TRUE(outcome.destination.empty());
    EXPECT_FALSE(fs::exists(tmp.path() / "nowhere"));
}

TEST_F(DocumentsFileCopierTest, CopiesRacingForOneNameNeverOverwriteEachOther)
{
    constexpr int kCopies = 8;
    std::vector<fs::path> sources;
    for (int i = 0; i < kCopies; ++i) {
        sources.push_back(outside() / std::to_string(i) / "take.dsf");
        writeFileText(sources.back(), "copy " + std::to_string(i));
    }
    std::vector<DocumentsFileCopier::Outcome> outcomes(kCopies);
    std::vector<std::thread> threads;
    for (int i = 0; i < kCopies; ++i)
        threads.emplace_back([&, i] { outcomes[i] = DocumentsFileCopier::copyFile(sources[i], documents()); });
    for (auto& t : threads)
        t.join();

    std::set<std::string> contents;
    std::set<std::string> destinations;
    for (const auto& outcome : outcomes) {
        ASSERT_EQ(outcome.result, Result::copied);
        destinations.insert(outcome.destination);
        contents.insert(readAll(outcome.destination));
    }
    EXPECT_EQ(destinations.size(), static_cast<size_t>(kCopies));
    EXPECT_EQ(contents.size(), static_cast<size_t>(kCopies)) << "every copy survives with its own bytes";
    EXPECT_EQ(namesIn(documents()).size(), static_cast<size_t>(kCopies));
}

TEST_F(DocumentsFileCopierTest, AFolderIsCopiedWholeUnderAFreeNameWithoutItsLinksAndFifos)
{
    const fs::path album = outside() / "Album";
    writeFileText(album / "01.flac", "one");
    writeFileText(album / "CD2" / "02.flac", "two");
    fs::create_symlink("/etc/passwd", album / "link.flac");
    ASSERT_EQ(::mkfifo((album / "pipe.wav").c_str(), 0600), 0);
    fs::create_directories(documents() / "Album");

    for (const bool staged : {true, false}) {
        SCOPED_TRACE(staged ? "staged" : "in place");
        const auto outcome = DocumentsFileCopier::copyFolder(album.string(), documents().string(),
                                                             staged ? staging().string() : std::string());
        ASSERT_EQ(outcome.result, Result::copied);
        const fs::path copy = outcome.destination;
        EXPECT_EQ(copy.parent_path(), documents());
        EXPECT_EQ(readAll(copy / "01.flac"), "one");
        EXPECT_EQ(readAll(copy / "CD2" / "02.flac"), "two");
        EXPECT_EQ(namesIn(copy), (std::vector<std::string>{"01.flac", "CD2"}));
    }
    EXPECT_EQ(namesIn(documents()), (std::vector<std::string>{"Album", "Album - 1", "Album - 2"}));
    EXPECT_TRUE(namesIn(staging()).empty()) << "nothing is left in the staging folder";
    EXPECT_TRUE(fs::exists(album / "01.flac")) << "the user's folder stays";
}

// With a filter (the player passes its playable extensions) only the files it takes are copied, and folders it
// leaves empty are not made; a folder with nothing it takes makes nothing at all.
TEST_F(DocumentsFileCopierTest, AFilteredFolderCopyTakesOnlyTheFilesTheFilterTakes)
{
    const fs::path album = outside() / "Album";
    writeFileText(album / "01.flac", "one");
    writeFileText(album / "notes.txt", "notes");
    writeFileText(album / "Scans" / "cover.jpg", "jpeg");
    writeFileText(album / "CD2" / "02.flac", "two");
    writeFileText(album / "CD2" / "log.txt", "log");
    const fs::path notes = outside() / "Notes";
    writeFileText(notes / "notes.txt", "notes");
    writeFileText(notes / "Sub" / "more.txt", "more");
    // The filter is asked with each file's path under the source folder (the player opens the file there).
    std::set<std::string> asked;
    const DocumentsFileCopier::FileFilter flacOnly = [&asked](const std::string& path) {
        asked.insert(path);
        return path.size() > 5 && path.compare(path.size() - 5, 5, ".flac") == 0;
    };

    for (const bool staged : {true, false}) {
        SCOPED_TRACE(staged ? "staged" : "in place");
        const std::string stage = staged ? staging().string() : std::string();
        asked.clear();
        const auto outcome = DocumentsFileCopier::copyFolder(album.string(), documents().string(), stage, flacOnly);
        EXPECT_EQ(asked,
                  (std::set<std::string>{(album / "01.flac").string(), (album / "notes.txt").string(),
                                         (album / "Scans" / "cover.jpg").string(), (album / "CD2" / "02.flac").string(),
                                         (album / "CD2" / "log.txt").string()}));
        ASSERT_EQ(outcome.result, Result::copied);
        const fs::path copy = outcome.destination;
        EXPECT_EQ(namesIn(copy), (std::vector<std::string>{"01.flac", "CD2"}));
        EXPECT_EQ(namesIn(copy / "CD2"), std::vector<std::string>{"02.flac"});
        EXPECT_EQ(readAll(copy / "CD2" / "02.flac"), "two");

        const auto nothing = DocumentsFileCopier::copyFolder(notes.string(), documents().string(), stage, flacOnly);
        EXPECT_EQ(nothing.result, Result::nothingToCopy);
        EXPECT_TRUE(nothing.destination.empty());
    }
    EXPECT_EQ(namesIn(documents()), (std::vector<std::string>{"Album", "Album - 1"})) << "no Notes folder";
    EXPECT_TRUE(namesIn(staging()).empty()) << "nothing is left in the staging folder";
    EXPECT_EQ(readAll(album / "notes.txt"), "notes") << "the user's files stay";
}

/// What a folder holds: the relative paths of its regular files and their contents.
std::map<std::string, std::string> filesUnder(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            out[fs::relative(entry.path(), folder).string()] = readAll(entry.path());
    return out;
}

// A source that holds the destination folder and the staging folder (the destination's parent, a home folder):
// the walk leaves both out and never walks into the copy it is building, staged or built in place.
struct HoldingCase {
    const char* label;
    bool staged;
    bool filtered;
};

void PrintTo(const HoldingCase& c, std::ostream* os)
{
    *os << c.label;
}

class DocumentsFileCopierHoldingTest : public ::testing::TestWithParam<HoldingCase>
{
protected:
    TempDir tmp;
};

TEST_P(DocumentsFileCopierHoldingTest, ASourceHoldingTheDestinationCopiesOnlyTheRest)
{
    const HoldingCase& c = GetParam();
    const fs::path home = tmp.path() / "home";
    const fs::path documents = home / "data" / "Documents";
    const fs::path staging = home / "data" / "Incoming";
    fs::create_directories(staging);
    writeFileText(documents / "Album" / "01.flac", "mine one");
    writeFileText(documents / "02.flac", "mine two");
    writeFileText(home / "Downloads" / "Single" / "03.flac", "single");
    writeFileText(home / "Downloads" / "Single" / "notes.txt", "notes");
    const DocumentsFileCopier::FileFilter flacOnly = [](const std::string& name) {
        return name.size() > 5 && name.compare(name.size() - 5, 5, ".flac") == 0;
    };

    const auto outcome =
        DocumentsFileCopier::copyFolder(home.string(), documents.string(), c.staged ? staging.string() : std::string(),
                                        c.filtered ? flacOnly : DocumentsFileCopier::FileFilter());
    ASSERT_EQ(outcome.result, Result::copied);
    EXPECT_EQ(fs::path(outcome.destination), documents / "home");

    std::map<std::string, std::string> expected{
        {"Album/01.flac", "mine one"}, {"02.flac", "mine two"}, {"home/Downloads/Single/03.flac", "single"}};
    if (!c.filtered)
        expected["home/Downloads/Single/notes.txt"] = "notes";
    EXPECT_EQ(filesUnder(documents), expected) << "the library is not copied into itself";
    // Without a filter empty folders are copied too: still no Documents in the copy, and no staging folder when it
    // is the one in use.
    const fs::path dataCopy = documents / "home" / "data";
    EXPECT_FALSE(fs::exists(dataCopy / "Documents"));
    if (c.staged) {
        EXPECT_FALSE(fs::exists(dataCopy / "Incoming"));
    }
    EXPECT_TRUE(namesIn(staging).empty()) << "nothing is left in the staging folder";
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentsFileCopierHoldingTest,
                         ::testing::Values(HoldingCase{"Staged", true, true}, HoldingCase{"InPlace", false, true},
                                           HoldingCase{"StagedUnfiltered", true, false},
                                           HoldingCase{"InPlaceUnfiltered", false, false}),
                         [](const ::testing::TestParamInfo<HoldingCase>& info) {
                             return testsupport::paramName(info.index, {info.param.label});
                         });

struct NameCase {
    const char* label;
    std::string given;
    std::string expected;
};

class DocumentsFileCopierNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(DocumentsFileCopierNameTest, CleansNamesFromOutside)
{
    EXPECT_EQ(DocumentsFileCopier::cleanFileName(GetParam().given), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, DocumentsFileCopierNameTest,
                         ::testing::Values(NameCase{"Plain", "song.flac", "song.flac"},
                                           NameCase{"Empty", "", "Imported"}, NameCase{"Dot", ".", "Imported"},
                                           NameCase{"DotDot", "..", "Imported"},
                                           NameCase{"ControlCharacters", "so\nng\x01\x7f.flac", "song.flac"},
                                           NameCase{"OnlyControlCharacters", "\t\r\n", "Imported"},
                                           NameCase{"Japanese", "\xe6\x9b\xb2.dsf", "\xe6\x9b\xb2.dsf"},
                                           NameCase{"TooLongKeepsExtensionAndRoom", std::string(300, 'a') + ".flac",
                                                    std::string(247 - 5, 'a') + ".flac"},
                                           NameCase{"TooLongCutsAtACharacter",
                                                    std::string(1, 'a') +
                                                        [] {
                                                            std::string s;
                                                            for (int i = 0; i < 100; ++i)
                                                                s += "\xe6\x9b\xb2";
                                                            return s;
                                                        }() +
                                                        ".wav",
                                                    std::string(1, 'a') +
                                                        [] {
                                                            std::string s;
                                                            for (int i = 0; i < 80; ++i)
                                                                s += "\xe6\x9b\xb2";
                                                            return s;
                                                        }() +
                                                        ".wav"}),
                         testsupport::byLabel);

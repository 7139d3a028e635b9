// An item named by a path however it is written (dot segments, a link to the Documents folder, a link inside it)
// is found by its place beneath Documents; a path whose folder lies elsewhere, or leads out through "..", or
// through a folder link that leaves Documents, names no item of it.
#include "app/library/DocumentsRelativePath.h"

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace
{

struct PathForm {
    const char* name;
    std::string path;                    // beneath the test's folder, or as it is when it does not start there
    std::optional<std::string> expected; // the Documents-relative path, or nothing
};

void PrintTo(const PathForm& c, std::ostream* os)
{
    *os << c.name;
}

// The test's folder holds:
//   data/virelo/Documents/top.wav, Album/01.flac, Album/link.flac -> 01.flac, Escape -> ../../../outside
//   data/virelo/loose.wav (beside Documents), outside/x.flac, DocsLink -> data/virelo/Documents
const std::string kDocs = "/data/virelo/Documents";

const std::vector<PathForm> kForms = {
    {"FileInAFolder", kDocs + "/Album/01.flac", "Album/01.flac"},
    {"FileAtTheTop", kDocs + "/top.wav", "top.wav"},
    {"DotSegmentsThatStayInside", kDocs + "/./Album/../Album/01.flac", "Album/01.flac"},
    {"DoubledSlashes", kDocs + "//Album//01.flac", "Album/01.flac"},
    {"ThroughALinkToDocuments", "/DocsLink/Album/01.flac", "Album/01.flac"},
    {"LinkInsideKeepsItsOwnName", kDocs + "/Album/link.flac", "Album/link.flac"},
    {"MissingFileInAFolderThatExists", kDocs + "/Album/99.flac", "Album/99.flac"},
    {"OutsideRefused", "/outside/x.flac", std::nullopt},
    {"BesideDocumentsRefused", "/data/virelo/loose.wav", std::nullopt},
    {"EscapeWithDotDotRefused", kDocs + "/../loose.wav", std::nullopt},
    {"EscapeFromAFolderRefused", kDocs + "/Album/../../loose.wav", std::nullopt},
    {"FolderLinkLeadingOutRefused", kDocs + "/Escape/x.flac", std::nullopt},
    {"DocumentsItselfRefused", kDocs, std::nullopt},
    {"FolderWithTrailingSlashRefused", kDocs + "/Album/", std::nullopt},
    {"MissingFolderRefused", kDocs + "/NoSuchFolder/01.flac", std::nullopt},
};

class DocumentsRelativePathForms : public ::testing::TestWithParam<PathForm>
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const fs::path root = temp.path();
        fs::create_directories(documents() / "Album");
        fs::create_directories(root / "outside");
        for (const fs::path& file : {documents() / "top.wav", documents() / "Album/01.flac",
                                     root / "data/virelo/loose.wav", root / "outside/x.flac"})
            ASSERT_TRUE(testsupport::writeFile(file, "x", 1));
        fs::create_symlink("01.flac", documents() / "Album/link.flac");
        fs::create_directory_symlink("../../../outside", documents() / "Escape");
        fs::create_directory_symlink(documents(), root / "DocsLink");
    }

    std::filesystem::path documents() const { return temp.path() / "data/virelo/Documents"; }

    testsupport::TempDir temp;
};

TEST_P(DocumentsRelativePathForms, FindsTheItemBeneathDocuments)
{
    const PathForm& form = GetParam();
    const std::string path = temp.path().string() + form.path;
    EXPECT_EQ(DocumentsRelativePath::relativeFromPath(documents().string(), path), form.expected) << path;
}

INSTANTIATE_TEST_SUITE_P(Forms, DocumentsRelativePathForms, ::testing::ValuesIn(kForms), testsupport::indexedByName);

TEST(DocumentsRelativePath, RelativePathsAndEmptyFoldersNameNothing)
{
    testsupport::TempDir temp;
    const std::string documents = (temp.path() / "Documents").string();
    std::filesystem::create_directories(documents);
    ASSERT_TRUE(testsupport::writeFile(temp.path() / "Documents/a.wav", "x", 1));
    EXPECT_EQ(DocumentsRelativePath::relativeFromPath(documents, "Documents/a.wav"), std::nullopt)
        << "a relative path is the caller's to resolve";
    EXPECT_EQ(DocumentsRelativePath::relativeFromPath(documents, ""), std::nullopt);
    EXPECT_EQ(DocumentsRelativePath::relativeFromPath("", documents + "/a.wav"), std::nullopt);
    EXPECT_EQ(DocumentsRelativePath::relativeFromPath(documents, documents + "/a.wav"), std::string("a.wav"));
}

} // namespace

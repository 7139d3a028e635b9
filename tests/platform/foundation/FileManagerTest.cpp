// File-manager calls on a temporary folder.
#include "platform/foundation/FileManager.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using platform::FileManager;
namespace fs = std::filesystem;

namespace
{

// Runs the FileManager calls and writeFileAtomically against real files in a temporary folder, and
// checks the results with the standard library or stat. The tests cover attributes, listings,
// creating, moving, copying and removing, permission checks, and atomic replacement. Each test
// builds its own tree, mostly through writeTextFile, which makes missing parent folders first, so
// a nested path can be written in one step. Two more helpers read a file back whole and list a
// folder's names, which shows up any temporary file left behind.
void writeTextFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

TEST(FileManager, ExistenceAndAttributes)
{
    testsupport::TempDir dir;
    auto& fm = FileManager::defaultManager();
    writeTextFile(dir.file("a.wav"), "12345");
    fs::create_directory(dir.file("folder"));
    fs::create_symlink(dir.file("a.wav"), dir.file("link"));

    // Starts as true so that the false expected for the plain file proves that the call wrote to
    // it.
    bool isDir = true;
    EXPECT_TRUE(fm.fileExistsAtPath(dir.file("a.wav").string(), &isDir));
    EXPECT_FALSE(isDir);
    EXPECT_TRUE(fm.fileExistsAtPath(dir.file("folder").string(), &isDir));
    EXPECT_TRUE(isDir);
    EXPECT_FALSE(fm.fileExistsAtPath(dir.file("missing").string(), &isDir));
    EXPECT_FALSE(fm.fileExistsAtPath(""));

    const auto a = fm.attributesOfItemAtPath(dir.file("a.wav").string());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, FileManager::FileType::Regular);
    EXPECT_EQ(a->size, 5u);
    struct stat st = {};
    ASSERT_EQ(stat(dir.file("a.wav").c_str(), &st), 0);
    EXPECT_EQ(a->systemFileNumber, st.st_ino);
    // Compared in nanoseconds, so a date cut to whole seconds would fail. The seconds are widened
    // to 64 bits first, as their product with 1000000000 does not fit in 32.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::nanoseconds>(a->modificationDate.time_since_epoch()).count(),
              int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    // The link itself is described, not the regular file it points to.
    EXPECT_EQ(fm.attributesOfItemAtPath(dir.file("link").string())->type, FileManager::FileType::SymbolicLink);
    EXPECT_EQ(fm.attributesOfItemAtPath(dir.file("folder").string())->type, FileManager::FileType::Directory);
    std::error_code ec;
    EXPECT_FALSE(fm.attributesOfItemAtPath(dir.file("missing").string(), &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(FileManager, SubpathsAreRecursiveRelativeSortedAndDoNotEnterLinkedFolders)
{
    testsupport::TempDir dir;
    testsupport::TempDir outside;
    auto& fm = FileManager::defaultManager();
    const fs::path root = dir.file("Documents");
    writeTextFile(root / "b.flac", "x");
    writeTextFile(root / "Album/02.wav", "x");
    writeTextFile(root / "Album/01.wav", "x");
    writeTextFile(root / "Album/Disc 2/01.dsf", "x");
    writeTextFile(outside.file("hidden.flac"), "x");
    // The linked folder holds hidden.flac, so entering it would add linked/hidden.flac to the
    // listing below; only the link's own name may appear.
    fs::create_directory_symlink(outside.path(), root / "linked");

    const auto subpaths = fm.subpathsOfDirectoryAtPath(root.string());
    ASSERT_TRUE(subpaths);
    // The order is that of the bytes: 'A' (65) comes before 'b' (98), and within Album the '0'
    // (48) of 01.wav before the 'D' (68) of Disc 2. A folder comes before its contents because its
    // path is a prefix of theirs.
    EXPECT_EQ(*subpaths, (std::vector<std::string>{"Album", "Album/01.wav", "Album/02.wav", "Album/Disc 2",
                                                   "Album/Disc 2/01.dsf", "b.flac", "linked"}));
    const auto contents = fm.contentsOfDirectoryAtPath(root.string());
    ASSERT_TRUE(contents);
    EXPECT_EQ(*contents, (std::vector<std::string>{"Album", "b.flac", "linked"}));
    EXPECT_FALSE(fm.subpathsOfDirectoryAtPath(dir.file("missing").string()));
}

TEST(FileManager, CreateMoveCopyRemove)
{
    testsupport::TempDir dir;
    auto& fm = FileManager::defaultManager();
    const std::string nested = dir.file("x/y/z").string();
    // Fails because x and x/y are missing and intermediates are not to be made.
    EXPECT_FALSE(fm.createDirectoryAtPath(nested, false));
    EXPECT_TRUE(fm.createDirectoryAtPath(nested, true));
    EXPECT_TRUE(fm.createDirectoryAtPath(nested, true)); // existing folder: fine with intermediates
    // Without intermediates, a folder that already exists counts as a failure, in contrast to the
    // call before.
    EXPECT_FALSE(fm.createDirectoryAtPath(nested, false));

    writeTextFile(dir.file("x/y/z/song.flac"), "data");
    writeTextFile(dir.file("other.flac"), "other");
    std::error_code ec;
    // Moving never replaces what is at the destination.
    EXPECT_FALSE(fm.moveItemAtPath(dir.file("other.flac").string(), dir.file("x/y/z/song.flac").string(), &ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_TRUE(fm.moveItemAtPath(dir.file("x").string(), dir.file("moved").string()));
    EXPECT_TRUE(fs::exists(dir.file("moved/y/z/song.flac")));
    EXPECT_FALSE(fs::exists(dir.file("x")));

    EXPECT_TRUE(fm.copyItemAtPath(dir.file("moved").string(), dir.file("copy").string()));
    EXPECT_TRUE(fs::exists(dir.file("copy/y/z/song.flac")));
    // Copying, like moving, refuses a destination that is already there.
    EXPECT_FALSE(fm.copyItemAtPath(dir.file("other.flac").string(), dir.file("copy/y/z/song.flac").string()));

    fs::create_symlink(dir.file("other.flac"), dir.file("copy/link"));
    EXPECT_TRUE(fm.removeItemAtPath(dir.file("copy/link").string()));
    EXPECT_TRUE(fs::exists(dir.file("other.flac"))); // the link went, not its target
    EXPECT_TRUE(fm.removeItemAtPath(dir.file("copy").string()));
    EXPECT_FALSE(fs::exists(dir.file("copy")));
    EXPECT_FALSE(fm.removeItemAtPath(dir.file("copy").string(), &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(FileManager, DeletableFollowsTheFolderPermissions)
{
    testsupport::TempDir dir;
    auto& fm = FileManager::defaultManager();
    writeTextFile(dir.file("locked/a.wav"), "x");
    EXPECT_TRUE(fm.isDeletableFileAtPath(dir.file("locked/a.wav").string()));
    // The folder is still writable here, so the answer is false only because the file is missing.
    EXPECT_FALSE(fm.isDeletableFileAtPath(dir.file("locked/missing.wav").string()));
    // Root passes permission checks whatever the mode, so the locked folder can only be tested as
    // another user.
    if (geteuid() != 0) {
        // Removing a name needs write permission on its folder, not on the file. Mode 0500 takes
        // that away, and 0700 is set again afterwards so that the folder's contents can be
        // removed.
        chmod(dir.file("locked").c_str(), 0500);
        EXPECT_FALSE(fm.isDeletableFileAtPath(dir.file("locked/a.wav").string()));
        chmod(dir.file("locked").c_str(), 0700);
    }
}

// Reads in binary and byte by byte, so NULs and line ends come through unchanged. A file that
// cannot be opened gives an empty string.
std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // directory_iterator gives the entries in no fixed order, so they are sorted to be comparable
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileManager, WriteFileAtomicallyReplacesTheFileWithAPrivateNewOne)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("cache.json");
    writeTextFile(file, "old contents");
    struct stat before = {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    // Bytes of every value, NUL included, and more than one write() may take at once on a pipe-sized buffer.
    std::string bytes(1 << 20, '\0');
    // Since 7 is odd, each run of 256 bytes holds every value once. The i / 256 term shifts each
    // run by one: byte 0 is 0, while byte 256 is 1792 + 1 = 1793, which is 1 modulo 256. Blocks
    // written twice or in the wrong place would therefore mostly show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 256);
    ASSERT_TRUE(platform::writeFileAtomically(file, bytes));

    EXPECT_EQ(readAll(file), bytes);
    struct stat after = {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over the old one, not the old one rewritten";
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"cache.json"}) << "no temporary file left beside it";

    // Empty contents are a valid write: the 1 MiB file is replaced by one of length 0.
    ASSERT_TRUE(platform::writeFileAtomically(file, ""));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST(FileManager, WriteFileAtomicallyFailsWithoutLeavingAnything)
{
    testsupport::TempDir dir;
    // The folder does not exist.
    EXPECT_FALSE(platform::writeFileAtomically(dir.file("missing/cache.json"), "x"));
    // The parent folder is not created on the way, unlike in writeTextFile.
    EXPECT_FALSE(fs::exists(dir.file("missing")));
    // A folder stands where the file should go: the rename fails, the folder stays, the temporary file goes.
    fs::create_directory(dir.file("taken"));
    // The file inside serves as a witness: its text is read back after the failed write to show
    // that the folder was left as it was.
    writeTextFile(dir.file("taken/inside"), "kept");
    EXPECT_FALSE(platform::writeFileAtomically(dir.file("taken"), "x"));
    EXPECT_EQ(readAll(dir.file("taken/inside")), "kept");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"taken"});
}

} // namespace

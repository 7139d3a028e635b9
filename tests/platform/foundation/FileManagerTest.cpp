// File-manager calls on a temporary folder.
#include "platform/foundation/FileManager.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using platform::FileManager;
namespace fs = std::filesystem;

namespace
{

void writeText(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

TEST(FileManager, ExistenceAndAttributes)
{
    testsupport::TempDir dir;
    auto& fm = FileManager::defaultManager();
    writeText(dir.file("a.wav"), "12345");
    fs::create_directory(dir.file("folder"));
    fs::create_symlink(dir.file("a.wav"), dir.file("link"));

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
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::nanoseconds>(a->modificationDate.time_since_epoch()).count(),
              int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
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
    writeText(root / "b.flac", "x");
    writeText(root / "Album/02.wav", "x");
    writeText(root / "Album/01.wav", "x");
    writeText(root / "Album/Disc 2/01.dsf", "x");
    writeText(outside.file("hidden.flac"), "x");
    fs::create_directory_symlink(outside.path(), root / "linked");

    const auto subpaths = fm.subpathsOfDirectoryAtPath(root.string());
    ASSERT_TRUE(subpaths);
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
    EXPECT_FALSE(fm.createDirectoryAtPath(nested, false));
    EXPECT_TRUE(fm.createDirectoryAtPath(nested, true));
    EXPECT_TRUE(fm.createDirectoryAtPath(nested, true)); // existing folder: fine with intermediates
    EXPECT_FALSE(fm.createDirectoryAtPath(nested, false));

    writeText(dir.file("x/y/z/song.flac"), "data");
    writeText(dir.file("other.flac"), "other");
    std::error_code ec;
    // Moving never replaces what is at the destination.
    EXPECT_FALSE(fm.moveItemAtPath(dir.file("other.flac").string(), dir.file("x/y/z/song.flac").string(), &ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_TRUE(fm.moveItemAtPath(dir.file("x").string(), dir.file("moved").string()));
    EXPECT_TRUE(fs::exists(dir.file("moved/y/z/song.flac")));
    EXPECT_FALSE(fs::exists(dir.file("x")));

    EXPECT_TRUE(fm.copyItemAtPath(dir.file("moved").string(), dir.file("copy").string()));
    EXPECT_TRUE(fs::exists(dir.file("copy/y/z/song.flac")));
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
    writeText(dir.file("locked/a.wav"), "x");
    EXPECT_TRUE(fm.isDeletableFileAtPath(dir.file("locked/a.wav").string()));
    EXPECT_FALSE(fm.isDeletableFileAtPath(dir.file("locked/missing.wav").string()));
    if (geteuid() != 0) {
        chmod(dir.file("locked").c_str(), 0500);
        EXPECT_FALSE(fm.isDeletableFileAtPath(dir.file("locked/a.wav").string()));
        chmod(dir.file("locked").c_str(), 0700);
    }
}

} // namespace

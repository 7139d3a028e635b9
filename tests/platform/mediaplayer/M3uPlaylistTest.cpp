// The playlist parser and the mapping of entries onto paths inside the Music folder.
#include "platform/mediaplayer/M3uPlaylist.h"

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace mediaplayer;

namespace
{

// Checks two steps that turn playlist text into playable paths. The first two tests feed raw bytes
// to parseM3u and compare the name and entries it yields. The parameterized test then passes
// single entries to playlistEntryPath, which either gives a path relative to the Music folder or
// nullopt. Each mapping case builds its own temporary folder, so cases share no state.
TEST(M3uPlaylist, ParsesNameEntriesAndLineEnds)
{
    // Mixes a byte order mark, CRLF, a lone CR after c.flac, LF, a blank line and a last line
    // without a terminator.
    const M3uPlaylist p = parseM3u("\xEF\xBB\xBF#EXTM3U\r\n#PLAYLIST: Road Trip \r\n#EXTINF:12,Song\r\n  a.mp3  \r\n"
                                   "\r\nb/c.flac\rd.m4a\n# comment\nlast.wav");
    EXPECT_EQ(p.name, "Road Trip");
    EXPECT_EQ(p.entries, (std::vector<std::string>{"a.mp3", "b/c.flac", "d.m4a", "last.wav"}));
}

TEST(M3uPlaylist, ReadsLatin1WhenNotUtf8)
{
    // E9 would open a multi-byte UTF-8 sequence, but a dot follows, so the text is read as Latin-1
    // and é becomes C3 A9.
    const M3uPlaylist p = parseM3u("Caf\xE9.mp3\n");
    // Must be an ASSERT, since indexing entries[0] below is undefined on an empty vector.
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_EQ(p.entries[0], "Caf\xC3\xA9.mp3");
    EXPECT_FALSE(p.name.has_value());
    EXPECT_TRUE(parseM3u("").entries.empty());
    EXPECT_TRUE(parseM3u("\n\r\n#EXTM3U").entries.empty());
}

struct EntryCase {
    const char* name;
    std::string playlistFolder;
    std::string entry; // "@" stands for the Music folder's absolute path
    // Relative to the Music folder; nullopt means the entry is refused.
    std::optional<std::string> expected;
};

class M3uEntryPath : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(M3uEntryPath, MapsInsideTheMusicFolderOnly)
{
    testsupport::TempDir dir;
    const std::filesystem::path music = dir.path() / "Music";
    // Only the folder itself is created, so accepted entries must map without their files
    // existing.
    std::filesystem::create_directories(music);
    std::string entry = GetParam().entry;
    // The temporary path is known only at run time, so it is filled in here; just the first "@" is
    // replaced.
    if (const size_t at = entry.find('@'); at != std::string::npos)
        entry.replace(at, 1, music.string());
    EXPECT_EQ(playlistEntryPath(music, GetParam().playlistFolder, entry), GetParam().expected);
}

// Dots resolve from the playlist's folder: "../Album/a.mp3" in Lists gives Album/a.mp3, while
// "../../outside.mp3" climbs out. Music2 begins with the same letters as Music, so comparing path
// text by prefix would wrongly accept it.
INSTANTIATE_TEST_SUITE_P(Entries, M3uEntryPath,
                         ::testing::Values(EntryCase{"relative", "Lists", "../Album/a.mp3", "Album/a.mp3"},
                                           EntryCase{"sameFolder", "Lists", "a.mp3", "Lists/a.mp3"},
                                           EntryCase{"topLevelList", "", "Album/./a.mp3", "Album/a.mp3"},
                                           EntryCase{"absoluteInside", "Lists", "@/Album/a.mp3", "Album/a.mp3"},
                                           EntryCase{"fileUrl", "Lists", "file://@/My%20Album/a.mp3", "My Album/a.mp3"},
                                           EntryCase{"fileUrlLocalhost", "Lists", "file://localhost@/b.flac", "b.flac"},
                                           EntryCase{"escapesByDots", "Lists", "../../outside.mp3", std::nullopt},
                                           EntryCase{"theFolderItself", "Lists", "..", std::nullopt},
                                           EntryCase{"absoluteOutside", "Lists", "/etc/passwd", std::nullopt},
                                           EntryCase{"absoluteDotsOut", "", "@/../Music2/a.mp3", std::nullopt},
                                           EntryCase{"fileUrlOtherHost", "", "file://server/share/a.mp3", std::nullopt},
                                           EntryCase{"fileUrlBadEscape", "", "file://@/a%2", std::nullopt},
                                           EntryCase{"fileUrlNul", "", "file://@/a%00.mp3", std::nullopt},
                                           EntryCase{"http", "", "http://example.invalid/a.mp3", std::nullopt},
                                           EntryCase{"concat", "", "concat:a.mp3|b.mp3", std::nullopt},
                                           EntryCase{"windowsDrive", "", "C:\\Music\\a.mp3", std::nullopt},
                                           EntryCase{"empty", "", "", std::nullopt}),
                         testsupport::byName);

} // namespace

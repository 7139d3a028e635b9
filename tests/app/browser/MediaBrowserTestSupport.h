#pragma once
// A Music folder for the media-library browser's tests, made once per suite with the real tools (ffmpeg, flac,
// lame) and invented tags, indexed by the real media library; the host built as the application builds it
// (tests/app/host/HostTestSupport.h). Each test starts from the indexed contents; a test may describe items the
// folder cannot hold (cloud or protected items, play counts) by replacing the snapshot.
//
//   Sticky/01 Angie.flac        "Angie", album "Sticky" by "The Rolling Band", Rock, composer "Jagger",
//                               track 1, 1973, 30 s, an 8 x 8 red cover
//   Sticky/02 Live.flac         "(Live) Bitch", same album, Rock, "Jagger", track 2, 1973, 59.4 s
//   Blue/01 kind.mp3            "kind of blue" (lame), album "Blue Notes" by "Miles Ahead", Jazz, composer
//                               "Miles Ahead", track 1, 0.5 s
//   Blue/02 nine.flac           "9 to 5", album "Blue Notes" by "Miles Ahead", Jazz, no track number, 0.4 s
//   Hits/01 Alpha.flac          "Alpha" by "Alpha Singer", compilation "Hits Vol" without album artist, Pop, 0.3 s
//   Hits/02 Beta.flac           "Beta" by "Beta Band", compilation "Hits Vol", Pop, 0.3 s
//   Suites/01 Air.flac          "Air" (sort title "On G"), album "The Suites" by "The Orchestra" (sort album
//                               artist "Orchestra"), Classical, composer "Johann Sebastian Bach" (sort
//                               "Bach, Johann Sebastian"), 0.3 s
//   Suites/02 Kanon.flac        "カノン", album "The Suites" by "The Orchestra", Classical, composer
//                               "The Who", 0.3 s
//   Loose/untagged.wav          no tags, 0.3 s
//   Loose/wide.flac             "Ａbove" (full-width A), no album, genre "80s", 0.3 s
//   Playlists/Road.m3u8         "#PLAYLIST:Road Trip": Angie, Alpha, Angie, kind of blue
//   Playlists/Empty.m3u         no entries
#include "tests/app/host/HostTestSupport.h"

#include "app/browser/VRLListSections.h"
#include "app/library/VRLSongInfo.h"

#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaQuery.h"
#include "platform/mediaplayer/MediaLibraryContents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace browsertest
{

inline std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

/// A FLAC file of `seconds` of silence (44.1 kHz mono) with the given Vorbis comments and, when `picture` is
/// given, that PNG attached as its cover, made by ffmpeg.
inline bool makeFlac(const std::filesystem::path& path, double seconds,
                     const std::vector<std::pair<std::string, std::string>>& tags,
                     const std::filesystem::path& picture = {})
{
    std::filesystem::create_directories(path.parent_path());
    std::string command = "ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=mono";
    if (!picture.empty())
        command += " -i " + quoted(picture.string()) + " -map 0:a -map 1:v -c:v png -disposition:v attached_pic";
    command += " -t " + std::to_string(seconds) + " -c:a flac";
    for (const auto& [key, value] : tags)
        command += " -metadata " + quoted(key + "=" + value);
    return run(command + " " + quoted(path.string()));
}

/// The Music folder of the suite (see above); false when a tool failed.
inline bool buildMusicFolder(const std::filesystem::path& root, const std::filesystem::path& scratch)
{
    using Tags = std::vector<std::pair<std::string, std::string>>;
    const Tags sticky = {{"album", "Sticky"}, {"artist", "The Rolling Band"}, {"album_artist", "The Rolling Band"},
                         {"genre", "Rock"},   {"composer", "Jagger"},         {"date", "1973"}};
    const Tags blue = {
        {"album", "Blue Notes"}, {"artist", "Miles Ahead"}, {"album_artist", "Miles Ahead"}, {"genre", "Jazz"}};
    const Tags hits = {{"album", "Hits Vol"}, {"compilation", "1"}, {"genre", "Pop"}};
    const Tags suites = {{"album", "The Suites"},
                         {"artist", "The Orchestra"},
                         {"album_artist", "The Orchestra"},
                         {"ALBUMARTISTSORT", "Orchestra"},
                         {"genre", "Classical"}};
    auto with = [](Tags base, const Tags& more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    // An 8 x 8 pure red cover for the first track of "Sticky".
    std::filesystem::create_directories(scratch);
    const std::filesystem::path cover = scratch / "red.png";
    bool ok = run("ffmpeg -v error -y -f lavfi -i color=c=red:size=8x8 -frames:v 1 " + quoted(cover.string()));
    ok = ok && makeFlac(root / "Sticky/01 Angie.flac", 30.0, with(sticky, {{"title", "Angie"}, {"track", "1"}}), cover);
    ok = ok && makeFlac(root / "Sticky/02 Live.flac", 59.4, with(sticky, {{"title", "(Live) Bitch"}, {"track", "2"}}));
    ok = ok && makeFlac(root / "Blue/02 nine.flac", 0.4, with(blue, {{"title", "9 to 5"}}));
    ok = ok && makeFlac(root / "Hits/01 Alpha.flac", 0.3,
                        with(hits, {{"title", "Alpha"}, {"artist", "Alpha Singer"}, {"track", "1"}}));
    ok = ok && makeFlac(root / "Hits/02 Beta.flac", 0.3,
                        with(hits, {{"title", "Beta"}, {"artist", "Beta Band"}, {"track", "2"}}));
    ok = ok && makeFlac(root / "Suites/01 Air.flac", 0.3,
                        with(suites, {{"title", "Air"},
                                      {"TITLESORT", "On G"},
                                      {"composer", "Johann Sebastian Bach"},
                                      {"COMPOSERSORT", "Bach, Johann Sebastian"},
                                      {"track", "1"}}));
    ok = ok && makeFlac(root / "Suites/02 Kanon.flac", 0.3,
                        with(suites, {{"title", "カノン"}, {"composer", "The Who"}, {"track", "2"}}));
    ok = ok && makeFlac(root / "Loose/wide.flac", 0.3, {{"title", "Ａbove"}, {"genre", "80s"}});
    // Untagged WAV by sox; the MP3 by lame from a WAV made by sox.
    std::filesystem::create_directories(root / "Loose");
    std::filesystem::create_directories(root / "Blue");
    std::filesystem::create_directories(scratch);
    ok = ok && run("sox -n -r 44100 -c 1 -b 16 " + quoted((root / "Loose/untagged.wav").string()) + " trim 0 0.3");
    const std::string wav = (scratch / "kind.wav").string();
    ok = ok && run("sox -n -r 44100 -c 1 -b 16 " + quoted(wav) + " synth 0.5 sine 440");
    ok = ok && run("lame --silent -b 128 --tt " + quoted("kind of blue") + " --ta " + quoted("Miles Ahead") + " --tl " +
                   quoted("Blue Notes") + " --tg Jazz --tn 1 --tv " + quoted("TPE2=Miles Ahead") + " --tv " +
                   quoted("TCOM=Miles Ahead") + " " + quoted(wav) + " " + quoted((root / "Blue/01 kind.mp3").string()));
    std::filesystem::create_directories(root / "Playlists");
    std::ofstream(root / "Playlists/Road.m3u8") << "#EXTM3U\n#PLAYLIST:Road Trip\n../Sticky/01 Angie.flac\n"
                                                   "../Hits/01 Alpha.flac\n../Sticky/01 Angie.flac\n"
                                                   "../Blue/01 kind.mp3\n";
    std::ofstream(root / "Playlists/Empty.m3u") << "#EXTM3U\n";
    return ok;
}

/// The suite's Music folder, made once for every test process of the build under $VIRELO_TEST_TMP (a lock
/// makes parallel processes wait for the first), or once per process in a temporary folder. Empty on failure.
inline std::filesystem::path sharedMusicFolder()
{
    static std::unique_ptr<testsupport::TempDir> ownDir;
    static const std::filesystem::path root = []() -> std::filesystem::path {
        const char* tmp = std::getenv("VIRELO_TEST_TMP");
        if (tmp == nullptr || *tmp == 0) {
            ownDir = std::make_unique<testsupport::TempDir>();
            return buildMusicFolder(ownDir->file("Music"), ownDir->file("scratch")) ? ownDir->file("Music")
                                                                                    : std::filesystem::path();
        }
        const std::filesystem::path base = std::filesystem::path(tmp) / "browser-music-2";
        std::filesystem::create_directories(base.parent_path());
        const std::string lockPath = base.string() + ".lock";
        const int lock = ::open(lockPath.c_str(), O_CREAT | O_RDWR, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
            return {};
        const std::filesystem::path done = base / "complete";
        bool ok = std::filesystem::exists(done);
        if (!ok) {
            std::error_code ec;
            std::filesystem::remove_all(base, ec);
            ok = buildMusicFolder(base / "Music", base / "scratch") && testsupport::writeFile(done, "1", 1);
        }
        ::flock(lock, LOCK_UN);
        ::close(lock);
        return ok ? base / "Music" : std::filesystem::path();
    }();
    return root;
}

/// A host suite (fresh user defaults and a host rig per test) over the indexed Music folder: the one above, or
/// the one a suite's own static musicFolder() gives.
template <class Derived> class MediaSuite : public hosttest::HostSuite<Derived>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        std::filesystem::create_directories(documents);
    }
    /// The Music folder of the suite; empty when it could not be made.
    static std::filesystem::path musicFolder() { return sharedMusicFolder(); }

protected:
    static void SetUpTestSuite()
    {
        hosttest::HostSuite<Derived>::SetUpTestSuite();
        folder = new testsupport::TempDir();
        const std::filesystem::path music = Derived::musicFolder();
        built = !music.empty();
        library = std::make_shared<MPMediaLibrary>(built ? music : folder->file("none"), folder->file("index.sqlite"));
        library->synchronize();
        indexed = library->contents();
    }
    static void TearDownTestSuite()
    {
        MPMediaLibrary::setDefaultMediaLibrary(nullptr);
        library.reset();
        indexed.reset();
        delete folder;
        folder = nullptr;
        hosttest::HostSuite<Derived>::TearDownTestSuite();
    }
    void SetUp() override
    {
        hosttest::HostSuite<Derived>::SetUp();
        ASSERT_TRUE(built) << "ffmpeg, sox or lame failed to make the Music folder";
        library->setContents(indexed);
        MPMediaLibrary::setDefaultMediaLibrary(library);
    }
    void TearDown() override { MPMediaLibrary::setDefaultMediaLibrary(nullptr); }

    /// Replaces the snapshot with the indexed one changed by `change` (cloud or protected items, play counts).
    static void describe(const std::function<void(MediaItemRecord&)>& change)
    {
        auto prepared = std::make_shared<MediaLibraryContents>(*indexed);
        for (MediaItemRecord& record : prepared->items)
            change(record);
        library->setContents(prepared);
    }

    static std::shared_ptr<MPMediaItem> itemTitled(const std::string& title)
    {
        for (const auto& item : MPMediaQuery().items())
            if (item->title() == title)
                return item;
        return nullptr;
    }

    static inline testsupport::TempDir* folder = nullptr;
    static inline bool built = false;
    static inline std::shared_ptr<MPMediaLibrary> library;
    static inline std::shared_ptr<const MediaLibraryContents> indexed;
};

/// English heads (no kana rows) and Japanese heads, whatever the machine's language.
inline VRLListSections englishHeads()
{
    return VRLListSections(false);
}
inline VRLListSections japaneseHeads()
{
    return VRLListSections(true);
}

} // namespace browsertest

#include "tests/support/MusicFolder.h"

#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace testsupport
{

namespace
{

bool run(const std::string& command)
{
    return runCommand(command) == 0;
}

// Raise when the recipe below changes, so that no older folder is taken.
constexpr const char* kCacheName = "music-folder-v1";

} // namespace

const MusicFolder* MusicFolder::shared()
{
    static std::unique_ptr<TempDir> ownDir;
    static std::unique_ptr<MusicFolder> folder = [] {
        auto made = std::make_unique<MusicFolder>();
        const char* tmp = std::getenv("VIRELO_TEST_TMP");
        if (tmp == nullptr || *tmp == 0) {
            ownDir = std::make_unique<TempDir>();
            return made->build(ownDir->path() / "Music", ownDir->path()) ? std::move(made) : nullptr;
        }
        const std::filesystem::path base = std::filesystem::path(tmp) / kCacheName;
        std::filesystem::create_directories(base.parent_path());
        const std::string lockPath = base.string() + ".lock";
        const int lock = ::open(lockPath.c_str(), O_CREAT | O_RDWR, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
            return std::unique_ptr<MusicFolder>();
        const std::filesystem::path done = base / "complete";
        bool ok = std::filesystem::exists(done);
        if (ok) {
            made->root = base / "Music";
            made->jpeg = readAll(base / "scratch" / "fixture-blue.jpg");
        } else {
            std::error_code ec;
            std::filesystem::remove_all(base, ec);
            std::filesystem::create_directories(base / "scratch");
            ok = made->build(base / "Music", base / "scratch") && writeFile(done, "1", 1);
        }
        ::flock(lock, LOCK_UN);
        ::close(lock);
        return ok ? std::move(made) : nullptr;
    }();
    return folder.get();
}

std::vector<std::string> mixPlaylistItems()
{
    return {"Artist A/Album One/02 Second.mp3", "Various/Comp/01 Alpha.m4a", "Artist A/Album One/02 Second.mp3"};
}

bool MusicFolder::build(const std::filesystem::path& musicRoot, const std::filesystem::path& scratch)
{
    namespace fs = std::filesystem;
    root = musicRoot;
    for (const char* d : {"Artist A/Album One", "Various/Comp", "Loose", ".hidden", "Playlists"})
        fs::create_directories(root / d);
    jpeg = makeJpeg(scratch, "blue");
    const fs::path picture = scratch / "fixture-blue.jpg";
    const fs::path tone = scratch / "tone.wav";
    const fs::path tone24 = scratch / "tone24.wav";
    if (jpeg.empty() || !makeToneWav(tone, 44100, 16, 2, 0.4) || !makeToneWav(tone24, 48000, 24, 2, 0.3))
        return false;
    const std::string q = shellQuoted(tone);
    const bool ok =
        run("flac -s -f --tag=TITLE=First '--tag=ARTIST=Artist A' '--tag=ALBUMARTIST=Artist A' '--tag=ALBUM=Album One' "
            "--tag=TRACKNUMBER=1 --tag=DISCNUMBER=1 --tag=DATE=2001-02-03 --tag=GENRE=Rock "
            "'--tag=COMPOSER=Composer C' '--tag=TITLESORT=First, The' --picture=" +
            shellQuoted(picture) + " " + q + " -o " + shellQuoted(file("Artist A/Album One/01 First.flac"))) &&
        run("lame --quiet -b 192 --tt Second --ta 'Artist A' --tl 'Album One' --ty 2001 --tn 2 --tg Rock "
            "--tv 'TPE2=Artist A' --tv 'TCOM=Composer C' --tv TPOS=1 --ti " +
            shellQuoted(picture) + " " + q + " " + shellQuoted(file("Artist A/Album One/02 Second.mp3"))) &&
        run("ffmpeg -v error -y -i " + shellQuoted(tone24) +
            " -c:a alac -metadata title=Alpha -metadata 'artist=Band X' -metadata album=Comp -metadata compilation=1 "
            "-metadata track=1 -metadata genre=Jazz -metadata date=1999 " +
            shellQuoted(file("Various/Comp/01 Alpha.m4a"))) &&
        run("ffmpeg -v error -y -i " + q +
            " -c:a aac -b:a 128k -metadata title=Beta -metadata 'artist=Band Y' -metadata album=Comp "
            "-metadata compilation=1 -metadata track=2 -metadata genre=Jazz -metadata date=unknown " +
            shellQuoted(file("Various/Comp/02 Beta.m4a"))) &&
        makeToneWav(file("Loose/untagged.wav"), 48000, 24, 1, 0.3) &&
        run("ffmpeg -v error -y -f lavfi -i testsrc=size=16x16:rate=5 -f lavfi -i sine=frequency=500 -t 0.4 "
            "-c:v mpeg4 -c:a aac -shortest " +
            shellQuoted(file("Loose/clip.mp4")));
    if (!ok)
        return false;
    const std::string garbage(4096, 'x');
    const std::string notes = "not music\n";
    fs::copy_file(file("Artist A/Album One/01 First.flac"), file(".hidden/secret.flac"));
    const std::string mix = "#EXTM3U\n#PLAYLIST:My Mix\n"
                            "#EXTINF:1,Second\n../Artist A/Album One/02 Second.mp3\r\n" +
                            file("Various/Comp/01 Alpha.m4a").string() +
                            "\n\nmissing.flac\n../../outside.flac\n/etc/hostname\nhttp://example.invalid/stream.mp3\n"
                            "../Artist A/Album One/02 Second.mp3\n";
    const std::string empty = "#EXTM3U\n";
    return writeFile(file("Loose/damaged.mp3"), garbage.data(), garbage.size()) &&
           writeFile(file("Loose/notes.txt"), notes.data(), notes.size()) &&
           writeFile(file("Playlists/Mix.m3u8"), mix.data(), mix.size()) &&
           writeFile(file("Playlists/Empty.m3u"), empty.data(), empty.size());
}

} // namespace testsupport

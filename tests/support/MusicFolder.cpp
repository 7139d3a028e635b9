/*
 * Produces audio for the library tests by running command-line encoders through the shell, then
 * adds the damaged file, the note and the playlists as plain bytes. shared() chooses where the
 * folder lives and hands out one result per process; build() does the encoding, and its steps stop
 * at the first failure. With VIRELO_TEST_TMP set, processes share a folder on disk, guarded by a
 * lock file and a marker that is written last. writeTaggedSongs() stands apart from that folder
 * and encodes a caller's own list of songs from a single tone.
 */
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

// True only for exit status 0, which lets build() chain its tools with && and skip the rest once
// one fails.
bool run(const std::string& command)
{
    return runCommand(command) == 0;
}

// Raise when the recipe below changes, so that no older folder is taken.
constexpr const char* kCacheName = "music-folder-v1";

} // namespace

const MusicFolder* MusicFolder::shared()
{
    // Static because the folder made below lies inside it: a local object would end with the
    // lambda while tests still read the files.
    static std::unique_ptr<TempDir> ownDir;
    // The lambda runs once per process, and threads that arrive meanwhile wait for it. A null
    // result is kept too, so a failed build is not tried again by later calls.
    static std::unique_ptr<MusicFolder> folder = [] {
        auto made = std::make_unique<MusicFolder>();
        const char* tmp = std::getenv("VIRELO_TEST_TMP");
        // A variable that is set but empty counts as unset.
        if (tmp == nullptr || *tmp == 0) {
            ownDir = std::make_unique<TempDir>();
            return made->build(ownDir->path() / "Music", ownDir->path()) ? std::move(made) : nullptr;
        }
        const std::filesystem::path base = std::filesystem::path(tmp) / kCacheName;
        std::filesystem::create_directories(base.parent_path());
        // The lock file lies beside the folder, not in it, so that remove_all() below cannot
        // delete the file other processes are waiting on.
        const std::string lockPath = base.string() + ".lock";
        const int lock = ::open(lockPath.c_str(), O_CREAT | O_RDWR, 0600);
        // Blocks until a process that is building has finished; the marker is looked at only
        // afterwards, so a waiting process finds the completed folder.
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
            return std::unique_ptr<MusicFolder>();
        // Written as the last step of a successful build. A folder from an interrupted run lacks
        // it and is built afresh.
        const std::filesystem::path done = base / "complete";
        bool ok = std::filesystem::exists(done);
        if (ok) {
            // build() does not run on this path, so both fields it would set are restored here.
            // The picture comes from the scratch folder, under the name makeJpeg() gave it.
            made->root = base / "Music";
            made->jpeg = readAll(base / "scratch" / "fixture-blue.jpg");
        } else {
            std::error_code ec;
            // Leftovers have to go first: copy_file() in build() throws when its destination
            // already exists.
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
    // Follows the Mix text in build(): "../Artist A/..." read from Playlists gives the first item,
    // the absolute path the second, and the repeated line stays as a third. The missing file, the
    // two paths outside the folder and the URL are left out.
    return {"Artist A/Album One/02 Second.mp3", "Various/Comp/01 Alpha.m4a", "Artist A/Album One/02 Second.mp3"};
}

bool writeTaggedSongs(const std::filesystem::path& musicRoot, const std::filesystem::path& scratch,
                      const std::vector<TaggedSong>& songs)
{
    namespace fs = std::filesystem;
    // From ffmpeg's tag names to Vorbis comment names, used for FLAC files only.
    static const std::vector<std::pair<std::string, std::string>> vorbisNames = {
        {"title", "TITLE"},       {"artist", "ARTIST"},           {"album", "ALBUM"}, {"album_artist", "ALBUMARTIST"},
        {"track", "TRACKNUMBER"}, {"compilation", "COMPILATION"}, {"genre", "GENRE"}};
    fs::create_directories(scratch);
    const fs::path tone = scratch / "tagged-tone.wav";
    if (!makeToneWav(tone, 44100, 16, 2, 0.3))
        return false;
    for (const TaggedSong& song : songs) {
        const fs::path file = musicRoot / song.path;
        fs::create_directories(file.parent_path());
        const std::string extension = file.extension().string();
        std::string command;
        if (extension == ".flac") {
            // The old tags are removed before the new ones are set, so the file ends up with just
            // the song's own. The && keeps metaflac from running on a file flac could not write.
            command = "flac -s -f " + shellQuoted(tone) + " -o " + shellQuoted(file) + " && metaflac --remove-all-tags";
            for (const auto& [key, value] : song.tags) {
                // A key without an entry in the table is written under its own name.
                std::string name = key;
                for (const auto& [ffmpegName, vorbisName] : vorbisNames)
                    if (key == ffmpegName)
                        name = vorbisName;
                // The whole option is quoted as one word, so spaces and quotes in a value survive
                // the shell: album_artist "Band X" becomes '--set-tag=ALBUMARTIST=Band X'.
                command += " " + shellQuoted("--set-tag=" + name + "=" + value);
            }
            command += " " + shellQuoted(file);
        } else {
            // Any extension other than .flac and .mp3 is encoded as AAC, with ffmpeg choosing the
            // container from the file name. -map_metadata -1 keeps tags of the input out of the
            // result.
            command = "ffmpeg -v error -y -i " + shellQuoted(tone) + " -map_metadata -1 -c:a " +
                      std::string(extension == ".mp3" ? "libmp3lame -b:a 128k" : "aac -b:a 96k");
            for (const auto& [key, value] : song.tags)
                command += " -metadata " + shellQuoted(key + "=" + value);
            command += " " + shellQuoted(file);
        }
        // The first failure ends the run; songs written before it stay on disk.
        if (runCommand(command + " >/dev/null 2>&1") != 0)
            return false;
    }
    return true;
}

std::vector<TaggedSong> usuallyTaggedSongs()
{
    return {
        {"Nadia Brook/Low Tide/01 Harbour Bell.flac",
         {{"title", "Harbour Bell"}, {"artist", "Nadia Brook"}, {"album", "Low Tide"}, {"track", "1"}}},
        {"Nadia Brook/Low Tide/02 Undertow.mp3",
         {{"title", "Undertow"}, {"artist", "Nadia Brook"}, {"album", "Low Tide"}, {"track", "2"}}},
        {"Oskar Lind/Paper Roads/01 Dust Lanes.m4a",
         {{"title", "Dust Lanes"}, {"artist", "Oskar Lind"}, {"album", "Paper Roads"}, {"track", "1"}}},
    };
}

bool MusicFolder::build(const std::filesystem::path& musicRoot, const std::filesystem::path& scratch)
{
    namespace fs = std::filesystem;
    // Set before anything else because file() resolves its argument against it.
    root = musicRoot;
    for (const char* d : {"Artist A/Album One", "Various/Comp", "Loose", ".hidden", "Playlists"})
        fs::create_directories(root / d);
    jpeg = makeJpeg(scratch, "blue");
    // Has to match the name makeJpeg() builds from the colour, as the encoders embed the picture
    // from this path.
    const fs::path picture = scratch / "fixture-blue.jpg";
    const fs::path tone = scratch / "tone.wav";
    const fs::path tone24 = scratch / "tone24.wav";
    if (jpeg.empty() || !makeToneWav(tone, 44100, 16, 2, 0.4) || !makeToneWav(tone24, 48000, 24, 2, 0.3))
        return false;
    const std::string q = shellQuoted(tone);
    // Evaluated left to right, so a failing tool leaves the later files unmade. The two tones
    // differ in format: the ALAC file is made from the 48 kHz 24-bit one, the FLAC, MP3 and AAC
    // files from the 44.1 kHz 16-bit one.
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
    // 4096 equal bytes contain no MPEG frame sync, so the .mp3 extension is all that suggests
    // audio.
    const std::string garbage(4096, 'x');
    const std::string notes = "not music\n";
    fs::copy_file(file("Artist A/Album One/01 First.flac"), file(".hidden/secret.flac"));
    // Mixes LF with one CRLF ending and has a blank line. Relative entries start from Playlists,
    // so "../../outside.flac" climbs one level above the Music folder. The absolute entry contains
    // the root's path, which ties the playlist to the place it was built in.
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

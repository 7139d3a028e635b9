// The hi-res library over a Documents tree of files made by real tools (sox, flac, metaflac, lame, ffmpeg): the
// records carry what the tools wrote (the compilation flag of each format among it), durations and formats agree
// with what soxi and ffprobe report, and a catalogue written before FLAC's compilation flag was read takes it
// from the files once.
#include "tests/app/library/HiResLibraryFixture.h"

#include "app/library/AlbumQuery.h"
#include "app/library/SongLibraryHelper.h"
#include "tests/support/ParamName.h"

#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

namespace
{

using testsupport::runCommand;
using testsupport::shellQuoted;

std::string outputOf(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return out;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr)
        out += buffer.data();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

double ffprobeDuration(const std::filesystem::path& file)
{
    return std::stod(
        outputOf("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " + shellQuoted(file)));
}

class HiResLibraryCrosscheck : public librarytest::HiResLibraryFixture
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"sox", "flac", "metaflac", "lame", "ffmpeg", "ffprobe", "soxi"})
            if (!testsupport::haveProgram(tool))
                GTEST_SKIP() << tool << " missing";
        HiResLibraryFixture::SetUp();
    }

    // A 0.2 s stereo sine as WAV, made by sox.
    std::filesystem::path soxWav(const std::string& name, int rate, int bits)
    {
        const auto path = scratch.file(name);
        EXPECT_EQ(runCommand("sox -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c 2 " +
                             shellQuoted(path) + " synth 0.2 sine 440 vol 0.5"),
                  0);
        return path;
    }
    std::filesystem::path flacFile(const std::string& relative, const std::string& tags, int rate = 96000,
                                   int bits = 24)
    {
        const auto target = documents / relative;
        std::filesystem::create_directories(target.parent_path());
        const auto wav = soxWav("f.wav", rate, bits);
        EXPECT_EQ(runCommand("flac -s -f " + tags + " -o " + shellQuoted(target) + " " + shellQuoted(wav)), 0);
        return target;
    }

    testsupport::TempDir scratch;
};

TEST_F(HiResLibraryCrosscheck, FlacVorbisCommentsReachTheRecord)
{
    const auto file = flacFile("Evans/Portrait/02 Autumn.flac",
                               "-T TITLE='Autumn Leaves' -T ARTIST='Bill Evans' -T ALBUM='Portrait in Jazz' "
                               "-T ALBUMARTIST='Bill Evans Trio' -T DISCNUMBER=1 -T TRACKNUMBER=2 -T GENRE=Jazz "
                               "-T COMPOSER='Joseph Kosma'");
    scanAndParse();
    const SongPropertyPtr s = song("Evans/Portrait/02 Autumn.flac");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->title(), "Autumn Leaves");
    EXPECT_EQ(s->artist(), "Bill Evans");
    EXPECT_EQ(s->albumTitle(), "Portrait in Jazz");
    EXPECT_EQ(s->albumArtist(), "Bill Evans Trio");
    EXPECT_EQ(s->discNumber(), 1);
    EXPECT_EQ(s->trackNumber(), 2);
    EXPECT_EQ(s->genre(), "Jazz");
    EXPECT_EQ(s->composer(), "Joseph Kosma");
    EXPECT_FALSE(s->compilation());
    EXPECT_EQ(s->format(), "FLAC");
    EXPECT_TRUE(s->isLossless());
    EXPECT_EQ(std::to_string(s->sampleRate()), outputOf("soxi -r " + shellQuoted(file)));
    EXPECT_EQ(std::to_string(s->bitDepth()), outputOf("soxi -b " + shellQuoted(file)));
    EXPECT_NEAR(s->playbackDuration(), std::stod(outputOf("soxi -D " + shellQuoted(file))), 1e-3);
}

TEST_F(HiResLibraryCrosscheck, Mp3AndAacTagsIncludingTheYear)
{
    std::filesystem::create_directories(documents / "Lossy");
    const auto wav = soxWav("l.wav", 44100, 16);
    const auto mp3 = documents / "Lossy" / "song.mp3";
    ASSERT_EQ(runCommand("lame --quiet -b 192 --tt 'Mp3 Title' --ta 'Mp3 Artist' --tl 'Mp3 Album' --ty 1999 "
                         "--tn 4/9 --tg Rock " +
                         shellQuoted(wav) + " " + shellQuoted(mp3)),
              0);
    const auto m4a = documents / "Lossy" / "song.m4a";
    ASSERT_EQ(runCommand("ffmpeg -v error -y -i " + shellQuoted(wav) +
                         " -c:a aac -b:a 128k -metadata title='Aac Title' -metadata artist='Aac Artist' "
                         "-metadata album='Aac Album' -metadata album_artist='Aac Band' -metadata date=2010 "
                         "-metadata track=3 " +
                         shellQuoted(m4a)),
              0);
    scanAndParse();

    const SongPropertyPtr a = song("Lossy/song.mp3");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->title(), "Mp3 Title");
    EXPECT_EQ(a->artist(), "Mp3 Artist");
    EXPECT_EQ(a->albumTitle(), "Mp3 Album");
    EXPECT_EQ(a->year(), 1999);
    EXPECT_EQ(a->trackNumber(), 4);
    EXPECT_EQ(a->genre(), "Rock");
    EXPECT_EQ(a->format(), "MP3");
    EXPECT_FALSE(a->isLossless());
    EXPECT_EQ(a->sampleRate(), 44100u);
    EXPECT_NEAR(a->playbackDuration(), ffprobeDuration(mp3), 0.06);

    const SongPropertyPtr b = song("Lossy/song.m4a");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->title(), "Aac Title");
    EXPECT_EQ(b->albumArtist(), "Aac Band");
    EXPECT_EQ(b->year(), 2010);
    EXPECT_EQ(b->trackNumber(), 3);
    EXPECT_EQ(b->format(), "AAC");
    EXPECT_FALSE(b->isLossless());
    EXPECT_NEAR(b->playbackDuration(), ffprobeDuration(m4a), 0.06);
}

// Each format's compilation mark as the usual tools write it: FLAC's COMPILATION comment (written by flac and by
// metaflac), ID3's TCMP frame (lame), MP4's cpil atom (ffmpeg). The library takes "1" as the mark, as it does
// for TCMP and cpil; another value, or none, marks no compilation.
struct CompilationCase {
    const char* name;
    std::string file;    ///< under Documents
    std::string command; ///< makes the file from $WAV into $OUT
    bool compilation;
};

class HiResCompilationMark : public HiResLibraryCrosscheck, public ::testing::WithParamInterface<CompilationCase>
{
};

TEST_P(HiResCompilationMark, IsReadFromTheTagOfEachFormat)
{
    const CompilationCase& c = GetParam();
    const auto wav = soxWav("c.wav", 44100, 16);
    const auto out = documents / c.file;
    std::filesystem::create_directories(out.parent_path());
    std::string command = c.command;
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"$WAV", shellQuoted(wav)},
                                      std::pair<std::string, std::string>{"$OUT", shellQuoted(out)}})
        for (size_t at = command.find(name); at != std::string::npos; at = command.find(name))
            command.replace(at, name.size(), value);
    ASSERT_EQ(runCommand(command), 0) << command;
    scanAndParse();
    const SongPropertyPtr s = song(c.file);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->compilation(), c.compilation);
    EXPECT_EQ(s->albumArtist(), "Various Artists");
    // A compilation album is listed among the compilations.
    EXPECT_EQ(library->queryAlbums(AlbumQuery::initWithCompilation(true)).size(), c.compilation ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, HiResCompilationMark,
    ::testing::Values(
        CompilationCase{"FlacCommentByFlac", "C/a.flac",
                        "flac -s -f -T TITLE=A -T ALBUM=Comp -T 'ALBUMARTIST=Various Artists' -T COMPILATION=1 "
                        "-o $OUT $WAV",
                        true},
        CompilationCase{"FlacCommentByMetaflac", "C/b.flac",
                        "flac -s -f -o $OUT $WAV && metaflac --set-tag=TITLE=B --set-tag=ALBUM=Comp "
                        "'--set-tag=ALBUMARTIST=Various Artists' --set-tag=compilation=1 $OUT",
                        true},
        CompilationCase{"FlacCommentZero", "C/c.flac",
                        "flac -s -f -T TITLE=C -T ALBUM=Comp -T 'ALBUMARTIST=Various Artists' -T COMPILATION=0 "
                        "-o $OUT $WAV",
                        false},
        CompilationCase{"FlacWithoutComment", "C/d.flac",
                        "flac -s -f -T TITLE=D -T ALBUM=Comp -T 'ALBUMARTIST=Various Artists' -o $OUT $WAV", false},
        CompilationCase{"Mp3FrameByLame", "C/e.mp3",
                        "lame --quiet --tt E --tl Comp --tv 'TPE2=Various Artists' --tv TCMP=1 $WAV $OUT", true},
        CompilationCase{"Mp4AtomByFfmpeg", "C/f.m4a",
                        "ffmpeg -v error -y -i $WAV -c:a alac -metadata title=F -metadata album=Comp "
                        "-metadata 'album_artist=Various Artists' -metadata compilation=1 $OUT",
                        true}),
    testsupport::byName);

// A catalogue written by a build that did not read FLAC's compilation comment holds the song as no compilation.
// The next start reads the flag from the file once, keeping the record (its identifier) and the rest of the
// catalogue, saves it, and stores the revision, so that later starts read nothing again.
TEST_F(HiResLibraryCrosscheck, ACatalogueWrittenBeforeFlacCompilationsWereReadTakesThemOnce)
{
    flacFile("Comp/01.flac", "-T TITLE=One -T ALBUM=Comp -T 'ALBUMARTIST=Various Artists' -T COMPILATION=1");
    flacFile("Solo/01.flac", "-T TITLE=Solo -T ALBUM=Solo -T ARTIST=Ann");
    scanAndParse();
    const SongPropertyPtr read = song("Comp/01.flac");
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->compilation());
    // As the older build wrote it: the same records, the compilation flag not set, no revision kept.
    SongArray older;
    for (const SongPropertyPtr& s : library->allSongs()) {
        auto copy = std::make_shared<SongProperty>(*s);
        copy->setCompilation(false);
        older.push_back(copy);
    }
    const std::string revisionFile = HighResolutionSongLibrary::tagRevisionPath();
    ASSERT_FALSE(revisionFile.empty());
    ASSERT_FALSE(std::filesystem::exists(revisionFile));

    // The library goes (with the parses its monitor started), the older catalogue is written, a new one starts.
    const auto restartOver = [&](const SongArray& catalogue) {
        library.reset();
        monitor.reset();
        ASSERT_TRUE(SongLibraryHelper::saveEntity(catalogue, HighResolutionSongLibrary::entityName));
        clearPosts();
        monitor = std::make_unique<VRLDocumentsFileMonitor>();
        monitor->setSettleDelay(0);
        library = std::make_unique<HighResolutionSongLibrary>(*monitor);
        library->setupLibrary();
    };
    restartOver(older);
    const SongPropertyPtr upgraded = song("Comp/01.flac");
    ASSERT_NE(upgraded, nullptr);
    EXPECT_TRUE(upgraded->compilation());
    EXPECT_EQ(upgraded->identifier(), read->identifier());
    EXPECT_FALSE(song("Solo/01.flac")->compilation());
    EXPECT_EQ(library->songNumber(), 2u);
    const AlbumArray compilations = library->queryAlbums(AlbumQuery::initWithCompilation(true));
    ASSERT_EQ(compilations.size(), 1u);
    EXPECT_EQ(compilations[0]->albumTitle(), "Comp");
    EXPECT_EQ(postCount(HighResolutionSongLibrary::songsUpdatedNotification), 1u);
    std::ifstream in(revisionFile);
    int revision = 0;
    EXPECT_TRUE(in >> revision);
    EXPECT_EQ(revision, HighResolutionSongLibrary::tagRevision);
    // Saved: the catalogue itself now says so.
    bool saved = false;
    for (const SongPropertyPtr& s : SongLibraryHelper::loadEntityWithName(HighResolutionSongLibrary::entityName))
        saved = saved || (s->filePath() == std::optional<std::string>("Comp/01.flac") && s->compilation());
    EXPECT_TRUE(saved);

    // A catalogue of the current revision is taken as it is: its files are not read again at the start.
    restartOver(older);
    EXPECT_FALSE(song("Comp/01.flac")->compilation());
    EXPECT_EQ(postCount(HighResolutionSongLibrary::songsUpdatedNotification), 0u);
}

TEST_F(HiResLibraryCrosscheck, MultiDiscAlbumAndUntaggedSoxFile)
{
    flacFile("Set/d2t1.flac", "-T TITLE=d2t1 -T ALBUM=Set -T ARTIST=X -T DISCNUMBER=2 -T TRACKNUMBER=1");
    flacFile("Set/d1t9.flac", "-T TITLE=d1t9 -T ALBUM=Set -T ARTIST=X -T DISCNUMBER=1 -T TRACKNUMBER=9");
    flacFile("Set/d1t1.flac", "-T TITLE=d1t1 -T ALBUM=Set -T ARTIST=X -T DISCNUMBER=1 -T TRACKNUMBER=1");
    std::filesystem::create_directories(documents / "Raw");
    ASSERT_EQ(runCommand("sox -n -r 48000 -b 16 -c 2 " + shellQuoted(documents / "Raw" / "take 3.wav") +
                         " synth 0.1 sine 1000"),
              0);
    scanAndParse();
    ASSERT_EQ(library->albumNumber(), 2u);
    const AlbumArray set = library->queryAlbums(AlbumQuery::initWithAlbumArtist("X"));
    ASSERT_EQ(set.size(), 1u);
    std::vector<std::string> titles;
    for (const auto& s : set[0]->songs())
        titles.push_back(s->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"d1t1", "d1t9", "d2t1"}));
    const SongPropertyPtr raw = song("Raw/take 3.wav");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->title(), "take 3");
    EXPECT_EQ(raw->validatedAlbumTitle(), "Raw");
    EXPECT_EQ(raw->sampleRate(), 48000u);
    EXPECT_NEAR(raw->playbackDuration(), 0.1, 1e-3);
}

} // namespace

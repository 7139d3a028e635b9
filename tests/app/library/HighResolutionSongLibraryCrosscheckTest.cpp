// The hi-res library over a Documents tree of files made by real tools (sox, flac, lame, ffmpeg): the
// records carry what the tools wrote, and durations and formats agree with what soxi and ffprobe report.
#include "tests/app/library/HiResLibraryFixture.h"

#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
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
        for (const char* tool : {"sox", "flac", "lame", "ffmpeg", "ffprobe", "soxi"})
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

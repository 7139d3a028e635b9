// FLAC reader: format, length, range, reads, Vorbis comments and pictures, over files made with sox, flac
// and metaflac.
#include "engine/foundation/readers/CFlacFileRead.h"

#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <vector>

using namespace testsupport;

namespace
{

// Encodes a sox tone into FLAC; the path, or empty on failure.
std::filesystem::path makeFlac(const TempDir& dir, const std::string& name, int rate, int bits, int channels,
                               double seconds)
{
    const auto wav = dir.file(name + ".wav");
    const auto flac = dir.file(name + ".flac");
    if (!makeToneWav(wav, rate, bits, channels, seconds))
        return {};
    if (runCommand("flac --totally-silent --channel-map=none -f -o " + shellQuoted(flac) + " " + shellQuoted(wav)) != 0)
        return {};
    return flac;
}

void patchTotalSamples(const std::filesystem::path& flac, uint64_t total)
{
    std::vector<uint8_t> bytes = readAll(flac);
    ASSERT_GT(bytes.size(), 42u);
    ASSERT_EQ(std::memcmp(bytes.data(), "fLaC", 4), 0);
    // STREAMINFO follows the 4-byte block header; the 36-bit count starts in the low nibble of byte 13.
    uint8_t* info = bytes.data() + 8;
    info[13] = static_cast<uint8_t>((info[13] & 0xF0) | ((total >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = static_cast<uint8_t>(total >> (24 - 8 * i));
    ASSERT_TRUE(writeFile(flac, bytes.data(), bytes.size()));
}

class FlacFileRead : public ::testing::Test
{
protected:
    TempDir dir;
};

TEST_F(FlacFileRead, Reports24BitStereo96k)
{
    const auto flac = makeFlac(dir, "hi", 96000, 24, 2, 0.25);
    ASSERT_FALSE(flac.empty());
    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    EXPECT_STREQ(r.getFormatName(), "FLAC");
    EXPECT_EQ(r.getSampleRate(), 96000u);
    EXPECT_EQ(r.getBitsPerSample(), 24u);
    EXPECT_EQ(r.getChannelCount(), 2u);
    EXPECT_EQ(r.getFrameCount(), 24000);
    EXPECT_TRUE(r.isLossless());
    EXPECT_TRUE(r.isCompressed());
    EXPECT_TRUE(r.isVariableBitRate());
    EXPECT_EQ(r.getArtworkSize(), 0);
    EXPECT_EQ(r.getPath(), flac.wstring());
    r.close();
    EXPECT_TRUE(r.getPath().empty());
    EXPECT_EQ(r.getFrameCount(), 0);
    EXPECT_EQ(r.getSampleRate(), 44100u);
    EXPECT_EQ(r.getBitsPerSample(), 16u);
    EXPECT_EQ(r.getChannelCount(), 2u);
}

struct OpenCase {
    const char* name;
    int rate, bits, channels;
    int expected;
};

class FlacFileReadOpen : public ::testing::TestWithParam<OpenCase>
{
};

TEST_P(FlacFileReadOpen, Result)
{
    const OpenCase& c = GetParam();
    TempDir dir;
    const auto flac = makeFlac(dir, c.name, c.rate, c.bits, c.channels, 0.05);
    ASSERT_FALSE(flac.empty());
    CFlacFileRead r;
    EXPECT_EQ(r.open(flac.wstring()), c.expected);
    if (c.expected != 0) {
        EXPECT_TRUE(r.getPath().empty());
        EXPECT_EQ(r.getFrameCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FlacFileReadOpen,
                         ::testing::Values(OpenCase{"mono16", 44100, 16, 1, 0}, OpenCase{"st16", 48000, 16, 2, 0},
                                           OpenCase{"six16", 44100, 16, 6, 3}, OpenCase{"three24", 44100, 24, 3, 3},
                                           OpenCase{"st8", 44100, 8, 2, 3}),
                         testsupport::indexedByName);

TEST_F(FlacFileRead, RefusesMissingWavAndFolder)
{
    CFlacFileRead r;
    EXPECT_EQ(r.open(dir.file("missing.flac").wstring()), 1);
    EXPECT_EQ(r.open(L""), 1);
    const auto wav = dir.file("t.wav");
    ASSERT_TRUE(makeToneWav(wav, 44100, 16, 2, 0.05));
    EXPECT_EQ(r.open(wav.wstring()), 3);
    EXPECT_EQ(r.open(dir.path().wstring()), 3);
    EXPECT_TRUE(r.getPath().empty());
}

TEST_F(FlacFileRead, ReadsLeftJustifiedAndZeroesTheRest)
{
    const auto flac = makeFlac(dir, "r", 44100, 16, 2, 0.1); // 4410 frames
    ASSERT_FALSE(flac.empty());
    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    ASSERT_EQ(r.getFrameCount(), 4410);
    EXPECT_EQ(r.seek(4410 - 24), 4410 - 24);
    std::vector<int32_t> left(1124 + 8, 0x5A5A5A5A), right(1124 + 8, 0x5A5A5A5A);
    int32_t* planes[2] = {left.data(), right.data()};
    EXPECT_EQ(r.readFramesRaw(planes, 1024, 100), 24);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(left[i], 0x5A5A5A5A);
    bool anyNonZero = false;
    for (int i = 100; i < 124; ++i) {
        EXPECT_EQ(left[i] & 0xFFFF, 0) << i; // 16-bit samples sit in the upper half
        anyNonZero = anyNonZero || left[i] != 0;
    }
    EXPECT_TRUE(anyNonZero);
    for (int i = 124; i < 1124; ++i)
        ASSERT_EQ(left[i], 0) << i;
    EXPECT_EQ(left[1124], 0x5A5A5A5A);
    EXPECT_EQ(r.getRemainingFrames(), 0);
    EXPECT_FALSE(r.isEndOfData());
}

TEST_F(FlacFileRead, FloatReadMatchesIntegerRead)
{
    const auto flac = makeFlac(dir, "f", 44100, 24, 2, 0.05);
    ASSERT_FALSE(flac.empty());
    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    std::vector<int32_t> il(512), ir(512);
    int32_t* ip[2] = {il.data(), ir.data()};
    ASSERT_EQ(r.readFramesRaw(ip, 512, 0), 512);
    r.seek(0);
    std::vector<float> fl(512), fr(512);
    float* fp[2] = {fl.data(), fr.data()};
    ASSERT_EQ(r.readFramesFloat(fp, 512, 0), 512);
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(fl[i], static_cast<float>(il[i]) / 2147483648.0f);
        ASSERT_EQ(fr[i], static_cast<float>(ir[i]) / 2147483648.0f);
    }
}

TEST_F(FlacFileRead, NullPlaneSkipsItsChannel)
{
    const auto flac = makeFlac(dir, "n", 44100, 16, 2, 0.05);
    ASSERT_FALSE(flac.empty());
    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    std::vector<int32_t> l(300), rr(300);
    int32_t* both[2] = {l.data(), rr.data()};
    ASSERT_EQ(r.readFramesRaw(both, 300, 0), 300);
    std::vector<int32_t> right(300, 5);
    int32_t* rightOnly[2] = {nullptr, right.data()};
    r.seek(0);
    ASSERT_EQ(r.readFramesRaw(rightOnly, 300, 0), 300);
    EXPECT_EQ(right, rr);
}

TEST_F(FlacFileRead, SeekAndPlayRange)
{
    const auto flac = makeFlac(dir, "s", 44100, 16, 2, 0.1);
    ASSERT_FALSE(flac.empty());
    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    EXPECT_EQ(r.seek(-5), 0);
    EXPECT_EQ(r.seek(100000), 4410);
    EXPECT_EQ(r.getRemainingFrames(), 0);

    struct RangeCase {
        int64_t start, end, playStart, frames;
    };
    const RangeCase cases[] = {{100, 1100, 100, 1000}, {-3, -1, 0, 4410},     {500, 0, 500, 3910},
                               {500, 400, 500, 3910},  {9000, 9500, 4410, 0}, {10, 100000, 10, 4400}};
    for (const RangeCase& c : cases) {
        ASSERT_TRUE(r.setPlayRange(c.start, c.end));
        EXPECT_EQ(r.getPlayRangeStart(), c.playStart) << c.start << "," << c.end;
        EXPECT_EQ(r.getFrameCount(), c.frames) << c.start << "," << c.end;
        EXPECT_EQ(r.getPosition(), 0);
    }

    // Reading a range gives the same samples as reading the whole file at that place.
    std::vector<int32_t> whole(4410), wholeR(4410), part(1000), partR(1000);
    int32_t* wp[2] = {whole.data(), wholeR.data()};
    int32_t* pp[2] = {part.data(), partR.data()};
    r.setPlayRange(0, -1);
    ASSERT_EQ(r.readFramesRaw(wp, 4410, 0), 4410);
    r.setPlayRange(1234, 2234);
    ASSERT_EQ(r.readFramesRaw(pp, 4096 > 1000 ? 1000 : 4096, 0), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(part[i], whole[1234 + i]);
    EXPECT_TRUE(r.reopen());
    EXPECT_EQ(r.getPlayRangeStart(), 1234);
    EXPECT_EQ(r.getFrameCount(), 1000);
}

TEST_F(FlacFileRead, VorbisCommentsMapToFields)
{
    const auto flac = makeFlac(dir, "tags", 44100, 16, 2, 0.05);
    ASSERT_FALSE(flac.empty());
    // metaflac keeps the keys' case as given.
    ASSERT_EQ(
        runCommand("metaflac --set-tag=tracknumber=5 --set-tag=Date=2014-07-21 --set-tag='TITLE=Héllo  ' "
                   "--set-tag=ARTIST=First --set-tag=ARTIST=Second --set-tag=ALBUMARTIST=AA "
                   "--set-tag=Composer=Comp --set-tag=GENRE=Jazz --set-tag=DISCNUMBER=2 --set-tag=LOCATION=Here "
                   "--set-tag=COMMENT=Note --set-tag=REPLAYGAIN_TRACK_GAIN=-6.5 --set-tag=REPLAYGAIN_TRACK_PEAK=0.9 "
                   "--set-tag=REPLAYGAIN_ALBUM_GAIN=-7 --set-tag=REPLAYGAIN_ALBUM_PEAK=0.8 --set-tag=ALBUM=Alb "
                   "--set-tag=ENCODER=ignored --set-tag=GENRE=NoEquals " +
                   shellQuoted(flac)),
        0);
    // An entry without "=": metaflac refuses to write one, so one is made by patching the file.
    std::vector<uint8_t> bytes = readAll(flac);
    const std::string from = "GENRE=NoEquals";
    auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(it, bytes.end());
    it[5] = '_';
    ASSERT_TRUE(writeFile(flac, bytes.data(), bytes.size()));
    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    const MetadataTag& t = r.getMetadataTag();
    EXPECT_EQ(t.getField(kMetaTrack), L"5");
    EXPECT_EQ(t.getField(kMetaDate), L"2014-  -");
    EXPECT_EQ(t.getField(kMetaTitle), L"H\u00e9llo");
    EXPECT_EQ(t.getField(kMetaArtist), L"Second");
    EXPECT_EQ(t.getField(kMetaAlbumArtist), L"AA");
    EXPECT_EQ(t.getField(kMetaComposer), L"Comp");
    EXPECT_EQ(t.getField(kMetaGenre), L"Jazz");
    EXPECT_EQ(t.getField(kMetaDisc), L"2");
    EXPECT_EQ(t.getField(kMetaLocation), L"Here");
    EXPECT_EQ(t.getField(kMetaComment), L"Note");
    EXPECT_EQ(t.getField(kMetaTrackGain), L"-6.5");
    EXPECT_EQ(t.getField(kMetaTrackPeak), L"0.9");
    EXPECT_EQ(t.getField(kMetaAlbumGain), L"-7");
    EXPECT_EQ(t.getField(kMetaAlbumPeak), L"0.8");
    EXPECT_EQ(t.getField(kMetaAlbum), L"Alb");
    EXPECT_TRUE(t.getField(kMetaArtworkPath).empty());
}

TEST_F(FlacFileRead, WithoutTagsGetsDefaultDate)
{
    const auto flac = makeFlac(dir, "none", 44100, 16, 2, 0.05);
    ASSERT_FALSE(flac.empty());
    ASSERT_EQ(runCommand("metaflac --remove-all-tags " + shellQuoted(flac)), 0);
    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    // The blank date mask, however many trailing blanks the default keeps.
    std::wstring date = r.getMetadataTag().getField(kMetaDate);
    date.erase(date.find_last_not_of(L' ') + 1);
    EXPECT_EQ(date, L"    -  -");
    EXPECT_TRUE(r.getMetadataTag().getField(kMetaTitle).empty());
}

TEST_F(FlacFileRead, FirstPictureOfAnyTypeIsTheArtwork)
{
    const auto flac = makeFlac(dir, "pic", 44100, 16, 2, 0.05);
    ASSERT_FALSE(flac.empty());
    const std::vector<uint8_t> back = makeJpeg(dir.path(), "blue");
    const std::vector<uint8_t> front = makeJpeg(dir.path(), "red");
    ASSERT_FALSE(back.empty());
    ASSERT_NE(back, front);
    ASSERT_EQ(
        runCommand("metaflac --import-picture-from=" +
                   shellQuoted("4||back||" + (dir.path() / "fixture-blue.jpg").string()) + " --import-picture-from=" +
                   shellQuoted("3||front||" + (dir.path() / "fixture-red.jpg").string()) + " " + shellQuoted(flac)),
        0);
    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    ASSERT_EQ(r.getArtworkSize(), static_cast<int64_t>(back.size()));
    EXPECT_EQ(r.getMetadataTag().getField(kMetaArtworkPath), flac.wstring());
    EXPECT_EQ(r.readArtwork(nullptr, 0), static_cast<int64_t>(back.size()));
    std::vector<uint8_t> got(back.size() + 10, 0xEE);
    EXPECT_EQ(r.readArtwork(got.data(), static_cast<int64_t>(got.size())), static_cast<int64_t>(back.size()));
    EXPECT_TRUE(std::equal(back.begin(), back.end(), got.begin()));
    std::vector<uint8_t> small(back.size() - 1, 0xEE);
    EXPECT_EQ(r.readArtwork(small.data(), static_cast<int64_t>(small.size())), 0);
    for (uint8_t b : small)
        ASSERT_EQ(b, 0xEE);
}

TEST_F(FlacFileRead, Id3v2BeforeTheStreamIsSkipped)
{
    const auto flac = makeFlac(dir, "id3", 44100, 16, 2, 0.05);
    ASSERT_FALSE(flac.empty());
    ASSERT_EQ(runCommand("metaflac --set-tag=TITLE=Behind " + shellQuoted(flac)), 0);
    std::vector<uint8_t> bytes = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    bytes.resize(30, 0);
    const std::vector<uint8_t> body = readAll(flac);
    bytes.insert(bytes.end(), body.begin(), body.end());
    const auto withId3 = dir.file("id3first.flac");
    ASSERT_TRUE(writeFile(withId3, bytes.data(), bytes.size()));
    CFlacFileRead r;
    ASSERT_EQ(r.open(withId3.wstring()), 0);
    EXPECT_EQ(r.getFrameCount(), 2205);
    EXPECT_EQ(r.getMetadataTag().getField(kMetaTitle), L"Behind");
}

TEST_F(FlacFileRead, UnknownTotalSamplesFoundByDecoding)
{
    const auto flac = makeFlac(dir, "zero", 44100, 16, 2, 0.1);
    ASSERT_FALSE(flac.empty());
    patchTotalSamples(flac, 0);
    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    EXPECT_EQ(r.getFrameCount(), 4410);
}

TEST_F(FlacFileRead, LengthKeepsAll36Bits)
{
    // The count beyond 32 bits must survive; past the encoded data nothing is read: the data ends there.
    const auto flac = makeFlac(dir, "big", 44100, 16, 2, 0.05);
    ASSERT_FALSE(flac.empty());
    const uint64_t total = (uint64_t{1} << 32) + 2205;
    patchTotalSamples(flac, total);
    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    EXPECT_EQ(r.getFrameCount(), static_cast<int64_t>(total));
    EXPECT_EQ(r.seek(static_cast<int64_t>(total) - 10), static_cast<int64_t>(total) - 10);
    std::vector<int32_t> l(64, 7), rr(64, 7);
    int32_t* p[2] = {l.data(), rr.data()};
    EXPECT_EQ(r.readFramesRaw(p, 64, 0), 0);
    for (int32_t v : l)
        EXPECT_EQ(v, 0);
    EXPECT_TRUE(r.isEndOfData());
    EXPECT_EQ(r.getFrameCount(), static_cast<int64_t>(total));
}

// ---- The path changed under an open reader ----

enum class PathChange { Deleted, MovedAway, ReplacedByAShorterFile };

struct PathChangeCase {
    const char* name;
    PathChange change;
};

void PrintTo(const PathChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FlacFileReadPathChange : public FlacFileRead, public ::testing::WithParamInterface<PathChangeCase>
{
};

// The file deleted, moved away or replaced at its path after the reader opened it, as when a song is deleted while
// it plays: the reader reads, and seeks, on in the file it opened, to its last frame, and reports no early end of
// its data. Noise, so that the file is far larger than what the decoder reads ahead at once.
TEST_P(FlacFileReadPathChange, ReadsOnInTheFileItOpened)
{
    constexpr int64_t kFrames = 882000; // 20 s
    constexpr int64_t kBlock = 4096;
    const auto flac = dir.file("song.flac");
    ASSERT_EQ(runCommand("sox -n -r 44100 -b 16 -c 2 " + shellQuoted(flac) + " synth 20 whitenoise vol 0.5"), 0);
    ASSERT_GT(std::filesystem::file_size(flac), 1500000u);
    // What the file holds, read whole before anything changes.
    std::vector<int32_t> wholeLeft(kFrames), wholeRight(kFrames);
    {
        CFlacFileRead whole;
        ASSERT_EQ(whole.open(flac.wstring()), 0);
        int32_t* planes[2] = {wholeLeft.data(), wholeRight.data()};
        ASSERT_EQ(whole.readFramesRaw(planes, kFrames, 0), kFrames);
    }

    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    ASSERT_EQ(r.getFrameCount(), kFrames);
    std::vector<int32_t> left(kFrames, 7), right(kFrames, 7);
    int32_t* planes[2] = {left.data(), right.data()};
    ASSERT_EQ(r.readFramesRaw(planes, kBlock, 0), kBlock);
    switch (GetParam().change) {
    case PathChange::Deleted:
        ASSERT_TRUE(std::filesystem::remove(flac));
        break;
    case PathChange::MovedAway:
        std::filesystem::rename(flac, dir.file("elsewhere.flac"));
        break;
    case PathChange::ReplacedByAShorterFile: {
        const auto other = dir.file("other.flac");
        ASSERT_EQ(runCommand("sox -n -r 44100 -b 16 -c 2 " + shellQuoted(other) + " synth 0.2 sine 440"), 0);
        std::filesystem::rename(other, flac);
        break;
    }
    }

    for (int64_t at = kBlock; at < kFrames; at += kBlock) {
        const int64_t n = std::min(kBlock, kFrames - at);
        ASSERT_EQ(r.readFramesRaw(planes, n, at), n) << "at frame " << at;
        ASSERT_FALSE(r.isEndOfData()) << "at frame " << at;
    }
    EXPECT_TRUE(left == wholeLeft && right == wholeRight) << "the frames of the file as it was opened";
    EXPECT_EQ(r.getPosition(), kFrames);
    EXPECT_FALSE(r.isEndOfData());

    // A seek back, as a user's, reads the same frames again.
    constexpr int64_t kBack = 100000;
    ASSERT_EQ(r.seek(kBack), kBack);
    std::vector<int32_t> againLeft(kBlock), againRight(kBlock);
    int32_t* again[2] = {againLeft.data(), againRight.data()};
    ASSERT_EQ(r.readFramesRaw(again, kBlock, 0), kBlock);
    EXPECT_TRUE(std::equal(againLeft.begin(), againLeft.end(), wholeLeft.begin() + kBack));
    EXPECT_TRUE(std::equal(againRight.begin(), againRight.end(), wholeRight.begin() + kBack));
}

INSTANTIATE_TEST_SUITE_P(Changes, FlacFileReadPathChange,
                         ::testing::Values(PathChangeCase{"Deleted", PathChange::Deleted},
                                           PathChangeCase{"MovedAway", PathChange::MovedAway},
                                           PathChangeCase{"ReplacedByAShorterFile",
                                                          PathChange::ReplacedByAShorterFile}),
                         byName);

} // namespace

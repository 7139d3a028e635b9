#include "app/library/SongLibraryHelper.h"
#include "tests/app/library/CacheTestSupport.h"

#include "platform/services/InternalErrorReport.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>

namespace
{

using librarytest::readText;
using librarytest::writeText;

// Written by hand from the cache format: compact, keys in byte order, "%f" numbers, the escapes, the
// identifier as decimal text, UTF-8 bytes as they are.
const std::string kGolden =
    R"json({"library":[{"albumArtist":"AC\/DC","albumTitle":"Back in Black","artist":"AC\/DC","bitDepth":16.000000,"bitRate":1411200.000000,"compilation":false,"composer":"Angus Young","discNumber":1.000000,"filePath":"AC\/DC\/Back in Black\/01 \"Hells\" Bells.flac","format":"FLAC","genre":"Rock","identifier":"18446744073709551615","isLossless":true,"playbackDuration":245.123457,"sampleRate":44100.000000,"sortAlbumArtist":"ACDC","sortAlbumTitle":"Back in Black","sortArtist":"ACDC","sortComposer":"","sortTitle":"Hells Bells","title":"\"Hells\" Bells","trackNumber":1.000000,"year":1980.000000},{"albumArtist":"","albumTitle":"Café","artist":"Ünïcode","bitDepth":1.000000,"bitRate":5644800.000000,"compilation":true,"composer":"","discNumber":-1.000000,"filePath":"DSD\/x.dsf","format":"DSF","genre":"","identifier":"1","isLossless":true,"playbackDuration":0.500000,"sampleRate":2822400.000000,"sortAlbumArtist":"","sortAlbumTitle":"","sortArtist":"","sortComposer":"Sorted","sortTitle":"","title":"Tab\there\nline\u0001\u007f\b\f\r back\\slash","trackNumber":12.000000,"year":0.000000}],"version":1.000000})json";

SongArray goldenRecords()
{
    auto first = std::make_shared<SongProperty>();
    first->setAlbumArtist("AC/DC");
    first->setAlbumTitle("Back in Black");
    first->setArtist("AC/DC");
    first->setBitDepth(16);
    first->setBitRate(1411200);
    first->setComposer("Angus Young");
    first->setDiscNumber(1);
    first->setFilePath(std::string("AC/DC/Back in Black/01 \"Hells\" Bells.flac"));
    first->setFormat("FLAC");
    first->setGenre("Rock");
    first->setIdentifier(18446744073709551615ull);
    first->setIsLossless(true);
    first->setPlaybackDuration(245.1234567);
    first->setSampleRate(44100);
    first->setSortAlbumArtist("ACDC");
    first->setSortAlbumTitle("Back in Black");
    first->setSortArtist("ACDC");
    first->setSortTitle("Hells Bells");
    first->setTitle("\"Hells\" Bells");
    first->setTrackNumber(1);
    first->setYear(1980);
    // Not stored: these do not reach the file.
    first->setCategory(2);
    first->setArtworkPath(std::string("/somewhere/01.flac"));
    first->setAlbumIdentifier(99);
    first->setArtistIdentifier(98);

    auto second = std::make_shared<SongProperty>();
    second->setAlbumTitle("Café");
    second->setArtist("Ünïcode");
    second->setBitDepth(1);
    second->setBitRate(5644800);
    second->setCompilation(true);
    second->setDiscNumber(-1);
    second->setFilePath(std::string("DSD/x.dsf"));
    second->setFormat("DSF");
    second->setIdentifier(1);
    second->setIsLossless(true);
    second->setPlaybackDuration(0.5);
    second->setSampleRate(2822400);
    second->setSortComposer(std::string("Sorted"));
    second->setTitle("Tab\there\nline\x01\x7f\b\f\r back\\slash");
    second->setTrackNumber(12);
    return {first, second};
}

void expectStoredFieldsEqual(const SongProperty& a, const SongProperty& b)
{
    EXPECT_EQ(a.identifier(), b.identifier());
    EXPECT_EQ(a.filePath().value_or(""), b.filePath().value_or(""));
    EXPECT_EQ(a.title(), b.title());
    EXPECT_EQ(a.sortTitle(), b.sortTitle());
    EXPECT_EQ(a.artist(), b.artist());
    EXPECT_EQ(a.sortArtist(), b.sortArtist());
    EXPECT_EQ(a.albumTitle(), b.albumTitle());
    EXPECT_EQ(a.sortAlbumTitle(), b.sortAlbumTitle());
    EXPECT_EQ(a.albumArtist(), b.albumArtist());
    EXPECT_EQ(a.sortAlbumArtist(), b.sortAlbumArtist());
    EXPECT_EQ(a.compilation(), b.compilation());
    EXPECT_NEAR(a.playbackDuration(), b.playbackDuration(), 0.5e-6);
    EXPECT_EQ(a.discNumber(), b.discNumber());
    EXPECT_EQ(a.trackNumber(), b.trackNumber());
    EXPECT_EQ(a.genre(), b.genre());
    EXPECT_EQ(a.composer(), b.composer());
    EXPECT_EQ(a.sortComposer().value_or(""), b.sortComposer().value_or(""));
    EXPECT_EQ(a.year(), b.year());
    EXPECT_EQ(a.format(), b.format());
    EXPECT_EQ(a.sampleRate(), b.sampleRate());
    EXPECT_EQ(a.bitDepth(), b.bitDepth());
    EXPECT_EQ(a.bitRate(), b.bitRate());
    EXPECT_EQ(a.isLossless(), b.isLossless());
}

class SongLibraryHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetInternalErrorReportsForTesting();
        setInternalErrorReceiver(
            [r = reporter](const std::string& name, int32_t code) { r->reportInternalError(name, code); });
    }
    void TearDown() override
    {
        setInternalErrorReceiver({});
        resetInternalErrorReportsForTesting();
    }
    std::string cachePath() const { return dir.file("HighResolution.vrl_library_cache_v109_49").string(); }

    testsupport::TempDir dir;
    std::shared_ptr<librarytest::RecordingReporter> reporter = std::make_shared<librarytest::RecordingReporter>();
};

TEST_F(SongLibraryHelperTest, WriterProducesTheFormatByteForByte)
{
    EXPECT_EQ(SongLibraryHelper::serialize(goldenRecords()), kGolden);
    ASSERT_TRUE(SongLibraryHelper::saveEntityAtPath(goldenRecords(), cachePath()));
    EXPECT_EQ(readText(cachePath()), kGolden);
}

TEST_F(SongLibraryHelperTest, GoldenFileReadsBackIntoTheRecords)
{
    writeText(cachePath(), kGolden);
    const SongArray loaded = SongLibraryHelper::loadEntityAtPath(cachePath());
    const SongArray expected = goldenRecords();
    ASSERT_EQ(loaded.size(), 2u);
    for (size_t i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE(i);
        expectStoredFieldsEqual(*loaded[i], *expected[i]);
        EXPECT_EQ(loaded[i]->category(), 0);
        EXPECT_FALSE(loaded[i]->artworkPath().has_value());
        EXPECT_EQ(loaded[i]->albumIdentifier(), 0u);
        EXPECT_EQ(loaded[i]->artistIdentifier(), 0u);
    }
    EXPECT_EQ(loaded[0]->playbackDuration(), 245.123457);
    EXPECT_TRUE(reporter->taken().empty());
}

TEST_F(SongLibraryHelperTest, WriteThenReadGivesEqualRecordsInOrder)
{
    SongArray songs;
    for (int i = 0; i < 50; ++i) {
        auto s = std::make_shared<SongProperty>();
        s->setFilePath("Album " + std::to_string(i % 5) + "/" + std::to_string(i) + ".flac");
        s->setTitle("Song \"" + std::to_string(i) + "\" / part");
        s->setTrackNumber(i);
        s->setDiscNumber(i % 3);
        s->setYear(1950 + i);
        s->setSampleRate(i % 2 ? 96000 : 2822400);
        s->setPlaybackDuration(i * 1.0000003);
        s->setCompilation(i % 4 == 0);
        if (i % 2)
            s->setSortComposer(std::string("c"));
        songs.push_back(s);
    }
    ASSERT_TRUE(SongLibraryHelper::saveEntityAtPath(songs, cachePath()));
    const SongArray loaded = SongLibraryHelper::loadEntityAtPath(cachePath());
    ASSERT_EQ(loaded.size(), songs.size());
    for (size_t i = 0; i < songs.size(); ++i)
        expectStoredFieldsEqual(*loaded[i], *songs[i]);
}

TEST_F(SongLibraryHelperTest, MissingFileIsAnEmptyCatalogueWithoutReport)
{
    EXPECT_TRUE(SongLibraryHelper::loadEntityAtPath(cachePath()).empty());
    EXPECT_TRUE(reporter->taken().empty());
}

TEST_F(SongLibraryHelperTest, SecondDamagedFileInTheSameRunReportsNothingMore)
{
    writeText(cachePath(), kGolden.substr(0, kGolden.size() / 2));
    EXPECT_TRUE(SongLibraryHelper::loadEntityAtPath(cachePath()).empty());
    writeText(cachePath(), kGolden.substr(0, 10));
    EXPECT_TRUE(SongLibraryHelper::loadEntityAtPath(cachePath()).empty());
    const auto reports = reporter->taken();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "cache.parse");
    EXPECT_EQ(reports[0].second, 1390420465);
}

// A document that is read; what it gives is checked by `check`.
struct ReadCase {
    const char* name;
    std::function<std::string()> text;
    std::function<void(const SongArray&)> check;
};

class ReadableDocuments : public SongLibraryHelperTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(ReadableDocuments, AreReadWithoutReportOrSetAside)
{
    writeText(cachePath(), GetParam().text());
    const SongArray loaded = SongLibraryHelper::loadEntityAtPath(cachePath());
    GetParam().check(loaded);
    EXPECT_TRUE(reporter->taken().empty());
    EXPECT_TRUE(std::filesystem::exists(cachePath()));
    EXPECT_FALSE(std::filesystem::exists(SongLibraryHelper::damagedPath(cachePath())));
}

void isEmpty(const SongArray& songs)
{
    EXPECT_TRUE(songs.empty());
}

std::string oneSong(const std::string& members, const std::string& version = "1")
{
    return "{\"library\":[{" + members + "}],\"version\":" + version + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadableDocuments,
    ::testing::Values(
        ReadCase{"EmptyObject", [] { return std::string("{}"); }, isEmpty},
        ReadCase{"RootIsArray", [] { return std::string("[1,2]"); }, isEmpty},
        ReadCase{"Version2", [] { return oneSong("\"filePath\":\"a\"", "2"); }, isEmpty},
        ReadCase{"Version04", [] { return oneSong("\"filePath\":\"a\"", "0.4"); }, isEmpty},
        ReadCase{"VersionAsText", [] { return oneSong("\"filePath\":\"a\"", "\"1\""); }, isEmpty},
        ReadCase{"Version14", [] { return oneSong("\"filePath\":\"a\"", "1.4"); },
                 [](const SongArray& s) { ASSERT_EQ(s.size(), 1u); }},
        ReadCase{"MissingLibrary", [] { return std::string("{\"version\":1}"); }, isEmpty},
        ReadCase{"TrailingTextIgnored", [] { return kGolden + "}}garbage{"; },
                 [](const SongArray& s) { EXPECT_EQ(s.size(), 2u); }},
        ReadCase{"LeadingWhiteSpace", [] { return " \n\t" + kGolden; },
                 [](const SongArray& s) { EXPECT_EQ(s.size(), 2u); }},
        ReadCase{"OnlyFilePath", [] { return oneSong("\"filePath\":\"x.wav\""); },
                 [](const SongArray& s) {
                     ASSERT_EQ(s.size(), 1u);
                     EXPECT_EQ(s[0]->filePath(), std::optional<std::string>("x.wav"));
                     EXPECT_EQ(s[0]->title(), "");
                     EXPECT_EQ(s[0]->format(), "");
                     EXPECT_EQ(s[0]->year(), 0);
                     EXPECT_EQ(s[0]->sampleRate(), 0u);
                     EXPECT_FALSE(s[0]->compilation());
                     EXPECT_FALSE(s[0]->isLossless());
                     EXPECT_NE(s[0]->identifier(), 0u);
                     EXPECT_EQ(s[0]->sortComposer(), std::optional<std::string>(""));
                 }},
        ReadCase{"RoundingHalvesAwayFromZero",
                 [] { return oneSong("\"trackNumber\":3.5,\"discNumber\":2.5,\"year\":-2.5,\"bitDepth\":23.4"); },
                 [](const SongArray& s) {
                     ASSERT_EQ(s.size(), 1u);
                     EXPECT_EQ(s[0]->trackNumber(), 4);
                     EXPECT_EQ(s[0]->discNumber(), 3);
                     EXPECT_EQ(s[0]->year(), -3);
                     EXPECT_EQ(s[0]->bitDepth(), 23u);
                 }},
        ReadCase{"HugeNumbersAreClamped",
                 [] {
                     return oneSong(
                         "\"year\":1e300,\"trackNumber\":-1e300,\"sampleRate\":-5,\"playbackDuration\":1e300");
                 },
                 [](const SongArray& s) {
                     ASSERT_EQ(s.size(), 1u);
                     EXPECT_EQ(s[0]->year(), 2147483647);
                     EXPECT_EQ(s[0]->trackNumber(), -2147483648LL);
                     EXPECT_EQ(s[0]->sampleRate(), 0u);
                     EXPECT_EQ(s[0]->playbackDuration(), 1e300);
                 }},
        ReadCase{"WrongTypesCountAsMissing",
                 [] {
                     return std::string("{\"library\":[{\"filePath\":5,\"title\":[\"x\"],\"year\":\"1999\","
                                        "\"compilation\":\"yes\",\"identifier\":12,\"sampleRate\":{\"a\":1},"
                                        "\"artist\":null,\"genre\":\"Jazz\"},7,\"text\",[1],null],\"version\":1}");
                 },
                 [](const SongArray& s) {
                     ASSERT_EQ(s.size(), 1u);
                     EXPECT_EQ(s[0]->filePath(), std::optional<std::string>(""));
                     EXPECT_EQ(s[0]->title(), "");
                     EXPECT_EQ(s[0]->year(), 0);
                     EXPECT_FALSE(s[0]->compilation());
                     EXPECT_NE(s[0]->identifier(), 12u);
                     EXPECT_NE(s[0]->identifier(), 0u);
                     EXPECT_EQ(s[0]->sampleRate(), 0u);
                     EXPECT_EQ(s[0]->genre(), "Jazz");
                 }},
        ReadCase{"IdentifierDigitsOnly",
                 [] {
                     return std::string("{\"library\":[{\"identifier\":\"  123abc\"},{\"identifier\":\"-5\"},"
                                        "{\"identifier\":\"99999999999999999999999\"}],\"version\":1}");
                 },
                 [](const SongArray& s) {
                     ASSERT_EQ(s.size(), 3u);
                     EXPECT_EQ(s[0]->identifier(), 123u);
                     EXPECT_NE(s[1]->identifier(), 0u);
                     EXPECT_NE(s[1]->identifier(), 5u);
                     EXPECT_EQ(s[2]->identifier(), 18446744073709551615ull);
                 }},
        ReadCase{"UnknownKeysIgnored",
                 [] { return oneSong("\"extra\":{\"deep\":[1,2,{\"x\":true}]},\"title\":\"T\""); },
                 [](const SongArray& s) {
                     ASSERT_EQ(s.size(), 1u);
                     EXPECT_EQ(s[0]->title(), "T");
                 }}),
    testsupport::byName);

struct DamagedCase {
    const char* name;
    std::function<std::string()> text;
};

class DamagedDocuments : public SongLibraryHelperTest, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(DamagedDocuments, AreSetAsideAndReportedOnce)
{
    const std::string text = GetParam().text();
    writeText(cachePath(), text);
    EXPECT_TRUE(SongLibraryHelper::loadEntityAtPath(cachePath()).empty());
    EXPECT_FALSE(std::filesystem::exists(cachePath()));
    const std::string damaged = SongLibraryHelper::damagedPath(cachePath());
    ASSERT_TRUE(std::filesystem::exists(damaged));
    EXPECT_EQ(std::filesystem::file_size(damaged), text.size());
    const auto reports = reporter->taken();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "cache.parse");
    // The next save writes a fresh cache beside the one set aside.
    EXPECT_TRUE(SongLibraryHelper::saveEntityAtPath(goldenRecords(), cachePath()));
    EXPECT_EQ(SongLibraryHelper::loadEntityAtPath(cachePath()).size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(damaged));
}

std::string repeated(const std::string& unit, size_t count)
{
    std::string out;
    out.reserve(unit.size() * count);
    for (size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedDocuments,
    ::testing::Values(DamagedCase{"EmptyFile", [] { return std::string(); }},
                      DamagedCase{"Truncated", [] { return kGolden.substr(0, kGolden.size() - 20); }},
                      DamagedCase{"NumberBeyondDouble", [] { return oneSong("\"filePath\":\"a\",\"year\":1e400"); }},
                      DamagedCase{"NegativeNumberBeyondDouble", [] { return oneSong("\"playbackDuration\":-1e400"); }},
                      DamagedCase{"DeepArrays", [] { return repeated("[", 200000); }},
                      DamagedCase{"DeepObjects", [] { return repeated("{\"a\":", 200000); }},
                      DamagedCase{"DeepInsideASong", [] { return oneSong("\"genre\":" + repeated("[", 100000)); }},
                      DamagedCase{"LibraryNotAnArray",
                                  [] { return std::string("{\"library\":{\"a\":1},\"version\":1}"); }},
                      DamagedCase{"BadEscape", [] { return oneSong("\"title\":\"\\q\""); }},
                      DamagedCase{"TenMegabytesOfGarbage",
                                  [] {
                                      std::mt19937 random(1234);
                                      std::string garbage(10u << 20, '\0');
                                      for (char& c : garbage)
                                          c = static_cast<char>(random() & 0xFF);
                                      garbage[0] = '{';
                                      return garbage;
                                  }}),
    testsupport::byName);

TEST_F(SongLibraryHelperTest, FailingDiskKeepsTheOldCache)
{
    ASSERT_TRUE(SongLibraryHelper::saveEntityAtPath(goldenRecords(), cachePath()));
    SongArray many;
    for (int i = 0; i < 2000; ++i) {
        auto s = std::make_shared<SongProperty>();
        s->setFilePath("file " + std::to_string(i) + ".wav");
        many.push_back(s);
    }
    // The file-size limit makes every write past 4 KiB fail (EFBIG), as a full disk does mid-write.
    struct rlimit old {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SongLibraryHelper::saveEntityAtPath(many, cachePath());
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readText(cachePath()), kGolden);
    EXPECT_EQ(SongLibraryHelper::loadEntityAtPath(cachePath()).size(), 2u);
    // No temporary file is left behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(SongLibraryHelperTest, SaveIntoMissingFolderFailsAndCreatesNothing)
{
    const std::string path = (dir.path() / "missing" / "x.cache").string();
    EXPECT_FALSE(SongLibraryHelper::saveEntityAtPath(goldenRecords(), path));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST_F(SongLibraryHelperTest, UnreadableCacheIsReportedAsReadErrorAndKept)
{
    // A folder where the file should be cannot be read as a file.
    std::filesystem::create_directory(cachePath());
    EXPECT_TRUE(SongLibraryHelper::loadEntityAtPath(cachePath()).empty());
    const auto reports = reporter->taken();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "cache.read");
    EXPECT_TRUE(std::filesystem::is_directory(cachePath()));
}

TEST_F(SongLibraryHelperTest, EntityFilesLiveInTheSongLibraryFolderOfApplicationSupport)
{
    testsupport::XdgSandbox sandbox;
    const std::filesystem::path folder =
        sandbox.dataHome() / "virelo" / "Library" / "Application Support" / "SongLibrary";
    // First launch: nothing there, nothing created, nothing reported.
    EXPECT_TRUE(SongLibraryHelper::loadEntityWithName("HighResolution").empty());
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(reporter->taken().empty());
    ASSERT_TRUE(SongLibraryHelper::saveEntity(goldenRecords(), "HighResolution"));
    const auto file = folder / "HighResolution.vrl_library_cache_v109_49";
    EXPECT_EQ(SongLibraryHelper::pathForEntity("HighResolution"), file.string());
    EXPECT_EQ(readText(file), kGolden);
    EXPECT_EQ(SongLibraryHelper::loadEntityWithName("HighResolution").size(), 2u);
}

} // namespace

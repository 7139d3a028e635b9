// The song loader over a Documents library of WAV files: which files a list entry loads (the song alone, or its
// album's files when they play gapless), the index of the entry's own file, the track information, and the
// entries' paths, without a host.
#include "app/host/VRLHostSongLoader.h"

#include "engine/foundation/song/TrackInfo.h"

#include "tests/app/host/HostTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace hosttest;

namespace
{

const std::vector<std::string> kAlbum = {"Loader Album/01.wav", "Loader Album/02.wav", "Loader Album/03.wav"};
// One album (same format, rate and depth) of a stereo and a mono file: not gapless.
const std::vector<std::string> kMixed = {"Loader Mixed/01.wav", "Loader Mixed/02.wav"};
const std::string kSingle = "Loader Singles/a.wav";
const std::string kAt96k = "Loader Singles/96k.wav";
constexpr double kSeconds = 0.25;

/// A mono WAV of a quiet ramp.
void writeMonoWav(const std::filesystem::path& path, int bits, double rate, double seconds)
{
    std::vector<int32_t> samples(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>(i % 1000);
    testsupport::WavFmt fmt;
    fmt.channels = 1;
    fmt.sampleRate = static_cast<uint32_t>(rate);
    fmt.bitsPerSample = static_cast<uint16_t>(bits);
    const testsupport::Bytes bytes = testsupport::makeWav(fmt, testsupport::packPcmLE(samples, bits));
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(testsupport::writeFile(path, bytes.data(), bytes.size()));
}

class VRLHostSongLoaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sandbox = new testsupport::XdgSandbox();
        const std::filesystem::path documents = sandbox->documents();
        for (size_t i = 0; i < kAlbum.size(); ++i)
            writeToneWav(documents / kAlbum[i], 24, 44100.0, kSeconds, 300.0 + 100.0 * static_cast<double>(i));
        writeToneWav(documents / kMixed[0], 24, 44100.0, kSeconds, 500.0);
        writeMonoWav(documents / kMixed[1], 24, 44100.0, kSeconds);
        writeToneWav(documents / kSingle, 24, 48000.0, kSeconds, 700.0);
        writeToneWav(documents / kAt96k, 24, 96000.0, kSeconds, 800.0);
        library = new Library();
        library->scan();
    }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
        delete sandbox;
        sandbox = nullptr;
    }

    static std::string absolute(const std::string& relative) { return (sandbox->documents() / relative).string(); }

    static inline testsupport::XdgSandbox* sandbox = nullptr;
    static inline Library* library = nullptr;
};

TEST_F(VRLHostSongLoaderTest, ASongFromASongsListLoadsItsFileAlone)
{
    const VRLHostSongLoader::Loaded loaded = VRLHostSongLoader::load(songEntry(kSingle));
    ASSERT_TRUE(loaded.opened);
    ASSERT_NE(loaded.info, nullptr);
    EXPECT_EQ(loaded.filePath, kSingle) << "the library record's own path";
    EXPECT_EQ(loaded.files, std::vector<std::string>{absolute(kSingle)});
    EXPECT_EQ(loaded.track, 0);
    EXPECT_EQ(loaded.info->sampleRate, 48000.0f);
    EXPECT_EQ(loaded.info->bitsPerSample, 24u);
    EXPECT_EQ(loaded.info->frameCount, static_cast<uint64_t>(48000.0 * kSeconds));
}

TEST_F(VRLHostSongLoaderTest, ASongFromAnAlbumListLoadsTheAlbumGaplessAtItsOwnFile)
{
    const VRLHostSongLoader::Loaded loaded = VRLHostSongLoader::load(songEntry(kAlbum[1], VRLSongListTypeAlbum));
    ASSERT_TRUE(loaded.opened);
    ASSERT_NE(loaded.info, nullptr);
    EXPECT_EQ(loaded.filePath, kAlbum[1]);
    EXPECT_EQ(loaded.files, (std::vector<std::string>{absolute(kAlbum[0]), absolute(kAlbum[1]), absolute(kAlbum[2])}));
    EXPECT_EQ(loaded.track, 1);
    EXPECT_EQ(loaded.info->sampleRate, 44100.0f);
    EXPECT_EQ(loaded.info->frameCount, 3 * static_cast<uint64_t>(44100.0 * kSeconds)) << "the whole group";
}

TEST_F(VRLHostSongLoaderTest, AnAlbumThatCannotPlayGaplessLoadsTheSongAlone)
{
    const VRLHostSongLoader::Loaded loaded = VRLHostSongLoader::load(songEntry(kMixed[1], VRLSongListTypeAlbum));
    ASSERT_TRUE(loaded.opened);
    ASSERT_NE(loaded.info, nullptr);
    EXPECT_EQ(loaded.files, std::vector<std::string>{absolute(kMixed[1])});
    EXPECT_EQ(loaded.track, 0);
    EXPECT_EQ(loaded.info->channelCount, 1u) << "the entry's own file";
}

TEST_F(VRLHostSongLoaderTest, AnAlbumSongFromASongsListLoadsAlone)
{
    const VRLHostSongLoader::Loaded loaded = VRLHostSongLoader::load(songEntry(kAlbum[2]));
    ASSERT_TRUE(loaded.opened);
    EXPECT_EQ(loaded.files, std::vector<std::string>{absolute(kAlbum[2])});
    EXPECT_EQ(loaded.track, 0);
}

TEST_F(VRLHostSongLoaderTest, ASongTheLibraryDoesNotKnowDoesNotLoad)
{
    const VRLHostSongLoader::Loaded loaded = VRLHostSongLoader::load(songEntry("Nowhere/x.wav"));
    EXPECT_FALSE(loaded.opened);
    EXPECT_EQ(loaded.info, nullptr);
    EXPECT_TRUE(loaded.files.empty());
    EXPECT_EQ(loaded.track, 0);
    EXPECT_EQ(loaded.filePath, "");
}

TEST_F(VRLHostSongLoaderTest, AnEntryWithoutIdentifierDoesNotLoadButKeepsItsRecordPath)
{
    VRLSongIdentifier entry = songEntry(kSingle);
    entry.songID = 0;
    const VRLHostSongLoader::Loaded loaded = VRLHostSongLoader::load(entry);
    EXPECT_FALSE(loaded.opened);
    EXPECT_EQ(loaded.info, nullptr);
    EXPECT_EQ(loaded.filePath, kSingle);
}

TEST_F(VRLHostSongLoaderTest, SourcesOfAnAlbumSongAreItsAlbumsFiles)
{
    std::string mainPath;
    std::vector<std::string> candidates;
    std::string libraryPath;
    VRLHostSongLoader::songSources(songEntry(kMixed[0], VRLSongListTypeAlbum), mainPath, candidates, libraryPath);
    EXPECT_EQ(mainPath, absolute(kMixed[0]));
    EXPECT_EQ(libraryPath, kMixed[0]);
    EXPECT_EQ(candidates, (std::vector<std::string>{absolute(kMixed[0]), absolute(kMixed[1])}));

    VRLHostSongLoader::songSources(songEntry("Nowhere/x.wav"), mainPath, candidates, libraryPath);
    EXPECT_EQ(mainPath, "") << "the outputs are cleared first";
    EXPECT_TRUE(candidates.empty());
    EXPECT_EQ(libraryPath, "");
}

TEST_F(VRLHostSongLoaderTest, EntryPathIsTheFileALoadWouldOpen)
{
    EXPECT_EQ(VRLHostSongLoader::entryPath(songEntry(kAt96k)), absolute(kAt96k));
    VRLSongIdentifier stale = songEntry(kAt96k);
    stale.songID = 0;
    EXPECT_EQ(VRLHostSongLoader::entryPath(stale), "");
    EXPECT_EQ(VRLHostSongLoader::entryPath(songEntry("Nowhere/x.wav")), "");
}

TEST_F(VRLHostSongLoaderTest, FindsTheListEntryOfALoadedFile)
{
    const std::vector<std::string> files = {absolute(kAlbum[0]), absolute(kAlbum[1]), absolute(kAlbum[2])};
    const std::vector<VRLSongIdentifier> list = songEntries({kSingle, kAlbum[2], kAlbum[0]}, VRLSongListTypeAlbum);
    EXPECT_EQ(VRLHostSongLoader::findListEntryOfFile(files, 0, list), 2);
    EXPECT_EQ(VRLHostSongLoader::findListEntryOfFile(files, 2, list), 1);
    EXPECT_EQ(VRLHostSongLoader::findListEntryOfFile(files, 1, list), -1) << "02 is in no entry";
    EXPECT_EQ(VRLHostSongLoader::findListEntryOfFile(files, 3, list), -1);
    EXPECT_EQ(VRLHostSongLoader::findListEntryOfFile(files, -1, list), -1);
    EXPECT_EQ(VRLHostSongLoader::findListEntryOfFile({absolute("Nowhere/x.wav")}, 0, songEntries({"Nowhere/x.wav"})),
              -1);
}

TEST_F(VRLHostSongLoaderTest, OpensOnlyWhatAReaderTakes)
{
    EXPECT_TRUE(VRLHostSongLoader::canOpen(absolute(kSingle)));
    EXPECT_FALSE(VRLHostSongLoader::canOpen(""));
    EXPECT_FALSE(VRLHostSongLoader::canOpen(absolute("Nowhere/x.wav")));
    const std::filesystem::path text = sandbox->root() / "notes.txt";
    ASSERT_TRUE(testsupport::writeFile(text, "not audio", 9));
    EXPECT_FALSE(VRLHostSongLoader::canOpen(text.string()));
}

} // namespace

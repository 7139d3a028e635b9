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

const std::vector<std::string> kLoaderAlbum = {"Loader Album/01.wav", "Loader Album/02.wav", "Loader Album/03.wav"};
// One album (same format, rate and depth) of a stereo and a mono file: not gapless.
const std::vector<std::string> kLoaderMixed = {"Loader Mixed/01.wav", "Loader Mixed/02.wav"};
const std::string kLoaderSingle = "Loader Singles/a.wav";
const std::string kLoaderAt96k = "Loader Singles/96k.wav";
constexpr double kLoaderSeconds = 0.25;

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

class VRLHostSongLoaderTest : public LibrarySuite<VRLHostSongLoaderTest>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        for (size_t i = 0; i < kLoaderAlbum.size(); ++i)
            writeToneWav(documents / kLoaderAlbum[i], 24, 44100.0, kLoaderSeconds,
                         300.0 + 100.0 * static_cast<double>(i));
        writeToneWav(documents / kLoaderMixed[0], 24, 44100.0, kLoaderSeconds, 500.0);
        writeMonoWav(documents / kLoaderMixed[1], 24, 44100.0, kLoaderSeconds);
        writeToneWav(documents / kLoaderSingle, 24, 48000.0, kLoaderSeconds, 700.0);
        writeToneWav(documents / kLoaderAt96k, 24, 96000.0, kLoaderSeconds, 800.0);
    }

protected:
    static std::string absolute(const std::string& relative) { return (sandbox->documents() / relative).string(); }
};

TEST_F(VRLHostSongLoaderTest, ASongFromASongsListLoadsItsFileAlone)
{
    const VRLHostSongLoader::Loaded loaded = VRLHostSongLoader::load(songEntry(kLoaderSingle));
    ASSERT_TRUE(loaded.opened);
    ASSERT_NE(loaded.info, nullptr);
    EXPECT_EQ(loaded.filePath, kLoaderSingle) << "the library record's own path";
    EXPECT_EQ(loaded.files, std::vector<std::string>{absolute(kLoaderSingle)});
    EXPECT_EQ(loaded.track, 0);
    EXPECT_EQ(loaded.info->sampleRate, 48000.0f);
    EXPECT_EQ(loaded.info->bitsPerSample, 24u);
    EXPECT_EQ(loaded.info->frameCount, static_cast<uint64_t>(48000.0 * kLoaderSeconds));
}

TEST_F(VRLHostSongLoaderTest, ASongFromAnAlbumListLoadsTheAlbumGaplessAtItsOwnFile)
{
    const VRLHostSongLoader::Loaded loaded = VRLHostSongLoader::load(songEntry(kLoaderAlbum[1], VRLSongListTypeAlbum));
    ASSERT_TRUE(loaded.opened);
    ASSERT_NE(loaded.info, nullptr);
    EXPECT_EQ(loaded.filePath, kLoaderAlbum[1]);
    EXPECT_EQ(loaded.files, (std::vector<std::string>{absolute(kLoaderAlbum[0]), absolute(kLoaderAlbum[1]),
                                                      absolute(kLoaderAlbum[2])}));
    EXPECT_EQ(loaded.track, 1);
    EXPECT_EQ(loaded.info->sampleRate, 44100.0f);
    EXPECT_EQ(loaded.info->frameCount, 3 * static_cast<uint64_t>(44100.0 * kLoaderSeconds)) << "the whole group";
}

TEST_F(VRLHostSongLoaderTest, AnAlbumThatCannotPlayGaplessLoadsTheSongAlone)
{
    const VRLHostSongLoader::Loaded loaded = VRLHostSongLoader::load(songEntry(kLoaderMixed[1], VRLSongListTypeAlbum));
    ASSERT_TRUE(loaded.opened);
    ASSERT_NE(loaded.info, nullptr);
    EXPECT_EQ(loaded.files, std::vector<std::string>{absolute(kLoaderMixed[1])});
    EXPECT_EQ(loaded.track, 0);
    EXPECT_EQ(loaded.info->channelCount, 1u) << "the entry's own file";
}

TEST_F(VRLHostSongLoaderTest, AnAlbumSongFromASongsListLoadsAlone)
{
    const VRLHostSongLoader::Loaded loaded = VRLHostSongLoader::load(songEntry(kLoaderAlbum[2]));
    ASSERT_TRUE(loaded.opened);
    EXPECT_EQ(loaded.files, std::vector<std::string>{absolute(kLoaderAlbum[2])});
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
    VRLSongIdentifier entry = songEntry(kLoaderSingle);
    entry.songID = 0;
    const VRLHostSongLoader::Loaded loaded = VRLHostSongLoader::load(entry);
    EXPECT_FALSE(loaded.opened);
    EXPECT_EQ(loaded.info, nullptr);
    EXPECT_EQ(loaded.filePath, kLoaderSingle);
}

TEST_F(VRLHostSongLoaderTest, SourcesOfAnAlbumSongAreItsAlbumsFiles)
{
    std::string mainPath;
    std::vector<std::string> candidates;
    std::string libraryPath;
    VRLHostSongLoader::songSources(songEntry(kLoaderMixed[0], VRLSongListTypeAlbum), mainPath, candidates, libraryPath);
    EXPECT_EQ(mainPath, absolute(kLoaderMixed[0]));
    EXPECT_EQ(libraryPath, kLoaderMixed[0]);
    EXPECT_EQ(candidates, (std::vector<std::string>{absolute(kLoaderMixed[0]), absolute(kLoaderMixed[1])}));

    VRLHostSongLoader::songSources(songEntry("Nowhere/x.wav"), mainPath, candidates, libraryPath);
    EXPECT_EQ(mainPath, "") << "the outputs are cleared first";
    EXPECT_TRUE(candidates.empty());
    EXPECT_EQ(libraryPath, "");
}

TEST_F(VRLHostSongLoaderTest, EntryPathIsTheFileALoadWouldOpen)
{
    EXPECT_EQ(VRLHostSongLoader::entryPath(songEntry(kLoaderAt96k)), absolute(kLoaderAt96k));
    VRLSongIdentifier stale = songEntry(kLoaderAt96k);
    stale.songID = 0;
    EXPECT_EQ(VRLHostSongLoader::entryPath(stale), "");
    EXPECT_EQ(VRLHostSongLoader::entryPath(songEntry("Nowhere/x.wav")), "");
}

TEST_F(VRLHostSongLoaderTest, FindsTheListEntryOfALoadedFile)
{
    const std::vector<std::string> files = {absolute(kLoaderAlbum[0]), absolute(kLoaderAlbum[1]),
                                            absolute(kLoaderAlbum[2])};
    const std::vector<VRLSongIdentifier> list =
        songEntries({kLoaderSingle, kLoaderAlbum[2], kLoaderAlbum[0]}, VRLSongListTypeAlbum);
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
    EXPECT_TRUE(VRLHostSongLoader::canOpen(absolute(kLoaderSingle)));
    EXPECT_FALSE(VRLHostSongLoader::canOpen(""));
    EXPECT_FALSE(VRLHostSongLoader::canOpen(absolute("Nowhere/x.wav")));
    const std::filesystem::path text = sandbox->root() / "notes.txt";
    ASSERT_TRUE(testsupport::writeFile(text, "not audio", 9));
    EXPECT_FALSE(VRLHostSongLoader::canOpen(text.string()));
}

} // namespace

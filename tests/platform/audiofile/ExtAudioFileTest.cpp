// The FFmpeg-backed audio file services: URLs, stream descriptions, client format rules, buffer checks,
// sample-exact seeks, properties and the iTunes metadata items.
#include "platform/audiofile/ExtAudioFile.h"
#include "platform/audiofile/UrlAsset.h"

#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <vector>

#include <sys/stat.h>

using namespace audiofile;
using namespace testsupport;

namespace
{

// Each test starts from a freshly made half-second stereo tone in a temporary folder, and tests
// that need another format have the ffmpeg command line transcode that tone. The result is opened
// through a file: URL, which yields a handle the test has to dispose. Decoding follows a set
// order: get the file's format, derive a client format from it and set that, then read into one
// buffer per channel. Bit rate, tags and artwork come from a second id obtained from the handle,
// while the iTunes items are read straight from the URL.
class ExtAudioFileTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its source
    // file. The tone has 0.5 * 44100 = 22050 frames, the count the length checks below rely on.
    void SetUp() override
    {
        wav = dir.file("tone.wav");
        ASSERT_TRUE(makeToneWav(wav, 44100, 16, 2, 0.5));
    }

    // The options go to the shell unquoted so that they split into several arguments; only the
    // paths are quoted. ffmpeg picks the container from the extension in the name. A failed run is
    // recorded but the path is still returned, because ASSERT macros cannot be used in a function
    // that returns a value.
    std::filesystem::path encode(const std::string& name, const std::string& options)
    {
        const auto out = dir.file(name);
        EXPECT_EQ(runCommand("ffmpeg -v error -y -i " + shellQuoted(wav) + " " + options + " " + shellQuoted(out)), 0);
        return out;
    }

    // The caller owns the handle. A failed open is only recorded here, so callers assert that the
    // handle is not null before they use it.
    ExtAudioFileRef openFile(const std::filesystem::path& p)
    {
        ExtAudioFileRef f = nullptr;
        EXPECT_EQ(extAudioFileOpenUrl(fileUrlForPath(p.string()), &f), kNoErr);
        return f;
    }

    // Builds the layout the tests read with: signed 32-bit integers, one buffer per channel, at
    // the file's own rate. As the channels are not interleaved, the byte sizes count a single
    // channel: 32 / 8 = 4, also for stereo.
    static StreamDescription clientFormat(const StreamDescription& file)
    {
        StreamDescription c;
        c.sampleRate = file.sampleRate;
        c.formatId = kFormatLinearPcm;
        c.formatFlags = kFlagIsSignedInteger | kFlagIsPacked | kFlagIsNonInterleaved;
        c.bytesPerPacket = 4;
        c.framesPerPacket = 1;
        c.bytesPerFrame = 4;
        c.channelsPerFrame = file.channelsPerFrame;
        c.bitsPerChannel = 32;
        return c;
    }

    TempDir dir;
    std::filesystem::path wav;
};

TEST_F(ExtAudioFileTest, UrlsAreLocalFilesOnly)
{
    EXPECT_EQ(fileUrlForPath("/a/b.mp3"), "file:/a/b.mp3");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(fileUrlForPath("~/x.m4a"), std::string("file:") + home + "/x.m4a");
    // Only a tilde directly before a slash stands for the home folder; "~user" is kept literally.
    EXPECT_EQ(fileUrlForPath("~user/x"), "file:~user/x");

    ExtAudioFileRef f = nullptr;
    EXPECT_EQ(extAudioFileOpenUrl("http://localhost/x.mp3", &f), kErrInvalidUrl);
    EXPECT_EQ(extAudioFileOpenUrl("/plain/path.mp3", &f), kErrInvalidUrl);
    EXPECT_EQ(extAudioFileOpenUrl("file:", &f), kErrInvalidUrl);
    EXPECT_EQ(f, nullptr);
    // A well-formed URL whose file does not exist gives a different error from a URL of the wrong
    // form.
    EXPECT_EQ(extAudioFileOpenUrl(fileUrlForPath(dir.file("none.mp3").string()), &f), kErrCannotOpen);
    EXPECT_EQ(extAudioFileDispose(nullptr), kErrInvalidHandle);
}

// The handle keeps its file open while it lives (a seek reads on from it after the file was deleted) and closes it
// with the handle, also when the open fails. Only regular files open: a folder or a named pipe (no writer: an open
// waiting for one would never return) is refused at once.
TEST_F(ExtAudioFileTest, OnlyRegularFilesOpenAndTheirDescriptorsGoWithTheHandle)
{
    // Listing the folder takes a descriptor itself. It is included in each count, so it cancels
    // out when two counts are compared.
    const auto descriptors = [] {
        std::error_code ec;
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd", ec),
                             std::filesystem::directory_iterator());
    };
    const auto pipe = dir.file("pipe.wav");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto folder = dir.file("folder.wav");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const auto before = descriptors();
    for (const auto& p : {pipe, folder}) {
        ExtAudioFileRef f = nullptr;
        EXPECT_EQ(extAudioFileOpenUrl(fileUrlForPath(p.string()), &f), kErrCannotOpen) << p;
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(descriptors(), before) << p;
    }
    // Three rounds let a descriptor left behind by each handle add up. The check while the handle
    // is open shows that the count does notice an open file; without it, the equality at the end
    // would prove little.
    for (int i = 0; i < 3; ++i) {
        ExtAudioFileRef f = openFile(wav);
        ASSERT_NE(f, nullptr);
        EXPECT_GT(descriptors(), before);
        EXPECT_EQ(extAudioFileDispose(f), kNoErr);
    }
    EXPECT_EQ(descriptors(), before);
}

TEST_F(ExtAudioFileTest, PlaylistsAndScriptsAreNotFollowed)
{
    // Containers that name other resources are not among the demuxers offered.
    const auto m3u = dir.file("list.mp3");
    // The playlist and the script both name the real, playable tone, so following either one could
    // succeed. The refusal therefore shows that they are not followed, even under audio file
    // extensions.
    const std::string playlist =
        "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + wav.string() + "\n#EXT-X-ENDLIST\n";
    ASSERT_TRUE(writeFile(m3u, playlist.data(), playlist.size()));
    const auto concat = dir.file("script.m4a");
    const std::string script = "ffconcat version 1.0\nfile '" + wav.string() + "'\n";
    ASSERT_TRUE(writeFile(concat, script.data(), script.size()));
    for (const auto& p : {m3u, concat}) {
        ExtAudioFileRef f = nullptr;
        EXPECT_EQ(extAudioFileOpenUrl(fileUrlForPath(p.string()), &f), kErrCannotOpen) << p;
    }
}

// One encoding and the description expected from it. The file's extension matters as well as the
// options: the same AAC encoder writes MP4 for .m4a and ADTS for .aac.
struct DescriptionCase {
    const char* name;
    const char* file;
    const char* options;
    uint32_t formatId;
    uint32_t flags;
    // 0 for the compressed formats, the lossless ones included: their source depth shows in the
    // flags instead.
    uint32_t bits;
};

class ExtAudioFileDescription : public ExtAudioFileTest, public ::testing::WithParamInterface<DescriptionCase>
{
};

TEST_P(ExtAudioFileDescription, DescribesTheFile)
{
    const DescriptionCase& c = GetParam();
    const auto p = encode(c.file, c.options);
    ExtAudioFileRef f = openFile(p);
    ASSERT_NE(f, nullptr);
    StreamDescription d;
    ASSERT_EQ(extAudioFileGetFileDataFormat(f, &d), kNoErr);
    EXPECT_EQ(d.sampleRate, 44100.0);
    EXPECT_EQ(d.formatId, c.formatId);
    EXPECT_EQ(d.formatFlags, c.flags);
    EXPECT_EQ(d.bitsPerChannel, c.bits);
    EXPECT_EQ(d.channelsPerFrame, 2u);
    EXPECT_EQ(extAudioFileDispose(f), kNoErr);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExtAudioFileDescription,
    ::testing::Values(DescriptionCase{"mp3", "a.mp3", "-c:a libmp3lame -b:a 128k", kFormatMpegLayer3, 0, 0},
                      DescriptionCase{"aac", "a.m4a", "-c:a aac", kFormatMpeg4Aac, 0, 0},
                      DescriptionCase{"adts", "a.aac", "-c:a aac", kFormatMpeg4Aac, 0, 0},
                      DescriptionCase{"alac16", "b.m4a", "-c:a alac", kFormatAppleLossless, kAlacFlag16BitSource, 0},
                      DescriptionCase{"wav", "c.wav", "-c:a pcm_s16le", kFormatLinearPcm,
                                      kFlagIsSignedInteger | kFlagIsPacked, 16},
                      DescriptionCase{"flac", "d.flac", "-c:a flac", kFormatFlac, kAlacFlag16BitSource, 0}),
    testsupport::byName);

TEST_F(ExtAudioFileTest, ClientFormatAndBufferRules)
{
    // ALAC is lossless, so the length can be checked to the exact frame further down.
    ExtAudioFileRef f = openFile(encode("a.m4a", "-c:a alac"));
    ASSERT_NE(f, nullptr);
    StreamDescription d;
    ASSERT_EQ(extAudioFileGetFileDataFormat(f, &d), kNoErr);
    std::vector<int32_t> l(64), r(64);
    AudioBufferList list;
    list.count = 2;
    // On the way in, the size is the room in the buffer: 64 frames * 4 bytes = 256 bytes for one
    // channel.
    list.buffers[0] = {1, 64 * 4, l.data()};
    list.buffers[1] = {1, 64 * 4, r.data()};
    uint32_t frames = 64;
    EXPECT_EQ(extAudioFileRead(f, &frames, &list), kErrRead); // no client format yet
    EXPECT_EQ(frames, 0u);

    // Each refused format starts as a fresh copy of the accepted one and differs in a single
    // field, so the refusal can be put down to that field.
    StreamDescription bad = clientFormat(d);
    bad.formatFlags &= ~kFlagIsNonInterleaved;
    EXPECT_EQ(extAudioFileSetClientDataFormat(f, bad), kErrFormatRefused);
    bad = clientFormat(d);
    bad.sampleRate = 48000;
    EXPECT_EQ(extAudioFileSetClientDataFormat(f, bad), kErrFormatRefused);
    bad = clientFormat(d);
    bad.bitsPerChannel = 16;
    EXPECT_EQ(extAudioFileSetClientDataFormat(f, bad), kErrFormatRefused);
    ASSERT_EQ(extAudioFileSetClientDataFormat(f, clientFormat(d)), kNoErr);

    // 65 frames need 260 bytes per channel and the buffers have 256. The request is refused whole,
    // not shortened to 64.
    frames = 65; // more than the buffers hold
    EXPECT_EQ(extAudioFileRead(f, &frames, &list), kErrRead);
    frames = 64;
    list.count = 1;
    EXPECT_EQ(extAudioFileRead(f, &frames, &list), kErrRead);
    list.count = 2;
    frames = 64;
    ASSERT_EQ(extAudioFileRead(f, &frames, &list), kNoErr);
    EXPECT_EQ(frames, 64u);
    EXPECT_EQ(list.buffers[0].dataByteSize, 256u);
    int64_t at = -1;
    // The position is 64 after one good read, so the refused reads before it did not move it.
    ASSERT_EQ(extAudioFileTell(f, &at), kNoErr);
    EXPECT_EQ(at, 64);

    int64_t length = 0;
    ASSERT_EQ(extAudioFileGetFileLengthFrames(f, &length), kNoErr);
    EXPECT_EQ(length, 22050);
    // Valid positions run from 0 to the length inclusive: 22051 is refused, while 22050 is the end
    // itself.
    EXPECT_EQ(extAudioFileSeek(f, length + 1), kErrSeek);
    EXPECT_EQ(extAudioFileSeek(f, -1), kErrSeek);
    ASSERT_EQ(extAudioFileSeek(f, length), kNoErr);
    frames = 64;
    // Both sizes are set again so that there is room for 64 frames: the zero frames returned then
    // come from the end of the file, which is a success and not an error.
    list.buffers[0].dataByteSize = list.buffers[1].dataByteSize = 256;
    ASSERT_EQ(extAudioFileRead(f, &frames, &list), kNoErr);
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(extAudioFileDispose(f), kNoErr);
}

TEST_F(ExtAudioFileTest, AdtsLengthIsAnEstimateAndReadsEnd)
{
    ExtAudioFileRef f = openFile(encode("a.aac", "-c:a aac"));
    ASSERT_NE(f, nullptr);
    StreamDescription d;
    ASSERT_EQ(extAudioFileGetFileDataFormat(f, &d), kNoErr);
    ASSERT_EQ(extAudioFileSetClientDataFormat(f, clientFormat(d)), kNoErr);
    int64_t length = 0;
    ASSERT_EQ(extAudioFileGetFileLengthFrames(f, &length), kNoErr);
    EXPECT_GT(length, 0);
    std::vector<int32_t> l(4096), r(4096);
    AudioBufferList list;
    list.count = 2;
    int64_t total = 0;
    for (;;) {
        // Set up again for every read, so each one has room for 4096 frames whatever the previous
        // read left in the size fields.
        list.buffers[0] = {1, 4096 * 4, l.data()};
        list.buffers[1] = {1, 4096 * 4, r.data()};
        uint32_t frames = 4096;
        // A failing read leaves the test here, so the loop cannot spin on an error.
        ASSERT_EQ(extAudioFileRead(f, &frames, &list), kNoErr);
        if (frames == 0)
            break;
        total += frames;
    }
    // An AAC frame decodes to 1024 samples, so 22050 frames of tone need at least 22 of them: 22 *
    // 1024 = 22528.
    EXPECT_EQ(total % 1024, 0); // ADTS keeps every decoded frame
    EXPECT_GE(total, 22050);    // the encoded length at least
    EXPECT_EQ(extAudioFileDispose(f), kNoErr);
}

TEST_F(ExtAudioFileTest, PropertiesAndMetadataItems)
{
    const auto jpeg = makeJpeg(dir.path());
    ASSERT_FALSE(jpeg.empty());
    const auto out = dir.file("t.m4a");
    // The picture stream is copied, not encoded again, which is why the artwork can be compared
    // with the JPEG byte for byte below.
    ASSERT_EQ(runCommand("ffmpeg -v error -y -i " + shellQuoted(wav) + " -i " +
                         shellQuoted(dir.path() / "fixture-gray.jpg") +
                         " -map 0:a -map 1:v -c:a aac -b:a 96k -c:v copy -disposition:v:0 attached_pic "
                         "-metadata title=T -metadata album_artist=AA -metadata compilation=1 -metadata date=1999 " +
                         shellQuoted(out)),
              0);
    ExtAudioFileRef f = openFile(out);
    ASSERT_NE(f, nullptr);
    AudioFileId a = nullptr;
    ASSERT_EQ(extAudioFileGetAudioFile(f, &a), kNoErr);
    uint32_t bitRate = 0;
    ASSERT_EQ(audioFileGetBitRate(a, &bitRate), kNoErr);
    // The encoder is asked for 96 kbit/s but need not hit it exactly on a short tone, hence the
    // wide range.
    EXPECT_GT(bitRate, 60000u);
    EXPECT_LT(bitRate, 140000u);
    uint64_t bytes = 0;
    ASSERT_EQ(audioFileGetAudioDataByteCount(a, &bytes), kNoErr);
    EXPECT_GT(bytes, 0u);
    // The audio byte count must leave out the embedded picture as well as the container's own
    // data.
    EXPECT_LT(bytes, std::filesystem::file_size(out) - jpeg.size());
    InfoDictionary info;
    ASSERT_EQ(audioFileGetInfoDictionary(a, &info), kNoErr);
    EXPECT_EQ(info["title"], "T");
    EXPECT_EQ(info["year"], "1999");
    // Only an album artist was written. It does not stand in for the artist, and a missing tag has
    // no entry at all.
    EXPECT_EQ(info.count("artist"), 0u);
    std::vector<uint8_t> art;
    ASSERT_EQ(audioFileGetAlbumArtwork(a, &art), kNoErr);
    EXPECT_EQ(art, jpeg);
    EXPECT_EQ(extAudioFileDispose(f), kNoErr);

    const auto items = urlAssetMetadata(fileUrlForPath(out.string()));
    const auto artists = metadataItemsFromArray(items, kMetadataiTunesKeyAlbumArtist, kMetadataKeySpaceiTunes);
    ASSERT_EQ(artists.size(), 1u);
    EXPECT_EQ(artists[0].stringValue, std::optional<std::string>("AA"));
    const auto compilations = metadataItemsFromArray(items, kMetadataiTunesKeyDiscCompilation, kMetadataKeySpaceiTunes);
    ASSERT_EQ(compilations.size(), 1u);
    EXPECT_EQ(compilations[0].stringValue, std::optional<std::string>("1"));
    // An item has to match in key space as well as in key.
    EXPECT_TRUE(metadataItemsFromArray(items, kMetadataiTunesKeyAlbumArtist, "other").empty());
    EXPECT_TRUE(urlAssetMetadata("http://x/y.m4a").empty());

    // An MP3 has no iTunes items and no album artwork property without a picture.
    ExtAudioFileRef m = openFile(encode("n.mp3", "-c:a libmp3lame"));
    ASSERT_NE(m, nullptr);
    // The earlier id came from a handle that has been disposed, so it is fetched again from the
    // new one.
    ASSERT_EQ(extAudioFileGetAudioFile(m, &a), kNoErr);
    // The vector still holds the JPEG from the first file, so only the returned code tells that
    // there is no picture.
    EXPECT_EQ(audioFileGetAlbumArtwork(a, &art), kErrPropertyMissing);
    EXPECT_EQ(extAudioFileDispose(m), kNoErr);
    EXPECT_TRUE(urlAssetMetadata(fileUrlForPath(dir.file("n.mp3").string())).empty());
}

} // namespace

// Artwork from files made by the real tools: a FLAC picture block (metaflac), an ID3 APIC frame in an MP3 and
// a cover in an M4A (ffmpeg). The decoded pictures are compared with ffmpeg's own decoding of the cover.
#include "app/library/VRLArtworkRetriever.h"

#include "platform/audiofile/ExtAudioFile.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using testsupport::runCommand;
using testsupport::shellQuoted;

class ArtworkCrosscheck : public ::testing::Test
{
protected:
    // A skip or a failed assertion here keeps the test body from running, so the tests can rely on
    // cover, wav and rgb being ready.
    void SetUp() override
    {
        for (const char* tool : {"ffmpeg", "sox", "flac", "metaflac"})
            if (!testsupport::haveProgram(tool))
                GTEST_SKIP() << tool << " missing";
        ASSERT_EQ(
            runCommand("ffmpeg -v error -y -f lavfi -i color=c=0x3050D0:s=64x48 -frames:v 1 " + shellQuoted(cover)), 0);
        ASSERT_EQ(runCommand("ffmpeg -v error -y -i " + shellQuoted(cover) + " -f rawvideo -pix_fmt rgb24 " +
                             shellQuoted(dir.file("cover.rgb"))),
                  0);
        rgb = testsupport::readAll(dir.file("cover.rgb"));
        // Raw rgb24 has three bytes a pixel, here 9216 in all. The size is asserted first because
        // expectCover indexes straight into rgb.
        ASSERT_EQ(rgb.size(), 64u * 48u * 3u);
        ASSERT_EQ(runCommand("sox -n -r 44100 -b 16 -c 2 " + shellQuoted(wav) + " synth 0.2 sine 440"), 0);
    }

    // The picture as ffmpeg decodes it, pixel by pixel within JPEG decoders' rounding.
    void expectCover(const juce::Image& image)
    {
        // A failed ASSERT leaves this helper but not the calling test, so a second retrieval in
        // the same test is still checked.
        ASSERT_TRUE(image.isValid());
        ASSERT_EQ(image.getWidth(), 64);
        ASSERT_EQ(image.getHeight(), 48);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{32, 24}, std::pair{63, 47}}) {
            const juce::Colour c = image.getPixelAt(x, y);
            // The last point (63, 47) starts at (47 * 64 + 63) * 3 = 9213, so its three channels
            // are the final bytes of rgb.
            const size_t o = (static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 3;
            EXPECT_NEAR(c.getRed(), rgb[o], 3);
            EXPECT_NEAR(c.getGreen(), rgb[o + 1], 3);
            EXPECT_NEAR(c.getBlue(), rgb[o + 2], 3);
        }
    }

    // Declared before cover and wav, whose initialisers call dir.file: members are initialised in
    // declaration order.
    testsupport::TempDir dir;
    std::filesystem::path cover = dir.file("cover.jpg");
    std::filesystem::path wav = dir.file("tone.wav");
    std::vector<uint8_t> rgb;
};

TEST_F(ArtworkCrosscheck, FlacPictureBlock)
{
    const auto flac = dir.file("song.flac");
    ASSERT_EQ(runCommand("flac -s -f -o " + shellQuoted(flac) + " " + shellQuoted(wav)), 0);
    // metaflac edits an existing file, so the encoding has to come first.
    ASSERT_EQ(runCommand("metaflac --import-picture-from=" + shellQuoted(cover) + " " + shellQuoted(flac)), 0);
    expectCover(VRLArtworkRetriever::retrieveWithFilePath(flac.string()));
    // FLAC pictures are in no key space the asset path reads.
    EXPECT_FALSE(VRLArtworkRetriever::retrieveArtwork_iOS(audiofile::fileUrlForPath(flac.string())).isValid());
}

TEST_F(ArtworkCrosscheck, Id3ApicFrameOfAnMp3)
{
    const auto mp3 = dir.file("song.mp3");
    // The picture enters as a video stream. Copying that stream keeps the JPEG data unchanged, so
    // rgb stays a fair reference, and attached_pic marks it as a cover instead of a film track.
    ASSERT_EQ(runCommand("ffmpeg -v error -y -i " + shellQuoted(wav) + " -i " + shellQuoted(cover) +
                         " -map 0:a -map 1:v -c:a libmp3lame -b:a 128k -c:v copy -id3v2_version 3 "
                         "-disposition:v attached_pic " +
                         shellQuoted(mp3)),
              0);
    expectCover(VRLArtworkRetriever::retrieveArtwork_iOS(audiofile::fileUrlForPath(mp3.string())));
    expectCover(VRLArtworkRetriever::retrieveWithFilePath(mp3.string()));
}

TEST_F(ArtworkCrosscheck, CoverOfAnM4a)
{
    const auto m4a = dir.file("song.m4a");
    ASSERT_EQ(runCommand("ffmpeg -v error -y -i " + shellQuoted(wav) + " -i " + shellQuoted(cover) +
                         " -map 0:a -map 1:v -c:a aac -b:a 96k -c:v copy -disposition:v attached_pic " +
                         shellQuoted(m4a)),
              0);
    expectCover(VRLArtworkRetriever::retrieveArtwork_iOS(audiofile::fileUrlForPath(m4a.string())));
    // Here the path carries a bare "file:" prefix, a form accepted besides the plain path.
    expectCover(VRLArtworkRetriever::retrieveWithFilePath("file:" + m4a.string()));
}

// A missing picture gives an invalid image for path and URL alike; the default picture is not put
// in its place but has to be asked for.
TEST_F(ArtworkCrosscheck, FileWithoutPictureGivesNoneAndTheListsHaveTheirDefault)
{
    EXPECT_FALSE(VRLArtworkRetriever::retrieveWithFilePath(wav.string()).isValid());
    EXPECT_FALSE(VRLArtworkRetriever::retrieveWithFilePath(audiofile::fileUrlForPath(wav.string())).isValid());
    EXPECT_TRUE(VRLArtworkRetriever::defaultArtworkSongs().isValid());
}

} // namespace

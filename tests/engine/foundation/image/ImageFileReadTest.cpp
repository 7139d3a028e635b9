// Image readers: JPEG and PNG files recognised by their signatures, pictures embedded in audio files, and
// the factory that picks between them.
#include "engine/foundation/image/CAudioFileAttachedPictureRead.h"
#include "engine/foundation/image/CJpegFileRead.h"
#include "engine/foundation/image/CPngFileRead.h"
#include "engine/foundation/image/ImageFileReadFactory.h"

#include "tests/support/DsdiffWriter.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/Id3Writer.h"
#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace testsupport;

namespace
{

std::filesystem::path writeBytes(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const auto p = dir.file(name);
    EXPECT_TRUE(writeFile(p, bytes.data(), bytes.size()));
    return p;
}

// Keeps the given first bytes and pads with 0x11 up to size: a 4-byte head with size 9 gets five
// padding bytes. A size below the head's length would cut the head itself.
std::vector<uint8_t> withHead(std::vector<uint8_t> head, size_t size)
{
    head.resize(size, 0x11);
    return head;
}

struct SignatureCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool jpeg;
    bool png;
};

class ImageSignature : public ::testing::TestWithParam<SignatureCase>
{
};

// Every row goes through both readers, so a row that one accepts also shows that the other refuses
// the same bytes. A refused open returns 2 and leaves the size at 0.
TEST_P(ImageSignature, OpensWhenTheSignatureMatches)
{
    const SignatureCase& c = GetParam();
    TempDir dir;
    const auto p = writeBytes(dir, "pic", c.bytes);
    CJpegFileRead jpeg;
    EXPECT_EQ(jpeg.open(p.wstring()), c.jpeg ? 0 : 2);
    EXPECT_EQ(jpeg.getSize(), c.jpeg ? c.bytes.size() : 0u);
    CPngFileRead png;
    EXPECT_EQ(png.open(p.wstring()), c.png ? 0 : 2);
    EXPECT_EQ(png.getSize(), c.png ? c.bytes.size() : 0u);
}

// The rows mark the edges of each check. For JPEG the fourth byte matters, since E0 and E1 pass
// and DB does not, and a matching head is still refused when the file has only 9 bytes. For PNG
// the first byte is free and 4 bytes are enough, but 3 are not.
INSTANTIATE_TEST_SUITE_P(
    Signatures, ImageSignature,
    ::testing::Values(SignatureCase{"jfif", withHead({0xFF, 0xD8, 0xFF, 0xE0}, 64), true, false},
                      SignatureCase{"exif", withHead({0xFF, 0xD8, 0xFF, 0xE1}, 64), true, false},
                      SignatureCase{"quantTableFirst", withHead({0xFF, 0xD8, 0xFF, 0xDB}, 64), false, false},
                      SignatureCase{"jpegTooShort", withHead({0xFF, 0xD8, 0xFF, 0xE0}, 9), false, false},
                      SignatureCase{"png", withHead({0x89, 'P', 'N', 'G'}, 32), false, true},
                      SignatureCase{"pngFirstByteFree", withHead({0x00, 'P', 'N', 'G'}, 4), false, true},
                      SignatureCase{"threeBytes", {0x89, 'P', 'N'}, false, false},
                      SignatureCase{"empty", {}, false, false}),
    testsupport::byName);

TEST(ImageFileRead, ReadLoadsTheWholeFileAndReplacesOnReread)
{
    TempDir dir;
    std::vector<uint8_t> bytes = makeJpeg(dir.path());
    // Stops here if the fixture could not be made, as a file this short can be refused for its
    // length alone.
    ASSERT_GT(bytes.size(), 10u);
    const auto p = writeBytes(dir, "cover.jpg", bytes);
    CJpegFileRead r;
    ASSERT_EQ(r.open(p.wstring()), 0);
    // Opening only checks the signature and learns the size; the bytes are loaded by read().
    EXPECT_EQ(r.getImageData(), nullptr);
    ASSERT_EQ(r.read(), static_cast<int64_t>(bytes.size()));
    ASSERT_NE(r.getImageData(), nullptr);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), r.getImageData()));
    // The file changes: a second read gives the new bytes.
    bytes.push_back(0xD9);
    // The file is rewritten while the reader stays open. The new content is one byte longer, so a
    // read that relied on the length found by open() would return one byte too few.
    ASSERT_TRUE(writeFile(p, bytes.data(), bytes.size()));
    ASSERT_EQ(r.read(), static_cast<int64_t>(bytes.size()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), r.getImageData()));
    r.freeImageData();
    EXPECT_EQ(r.getImageData(), nullptr);
    // After close() a read returns 0 and brings no buffer back, so a closed reader cannot hand out
    // old picture data.
    r.close();
    EXPECT_EQ(r.getSize(), 0u);
    EXPECT_EQ(r.read(), 0);
    EXPECT_EQ(r.getImageData(), nullptr);
}

TEST(ImageFileRead, MissingFileFails)
{
    TempDir dir;
    CPngFileRead r;
    EXPECT_EQ(r.open(dir.file("none.png").wstring()), 2);
    // Reading after a failed open is allowed and gives 0 bytes, not an error code.
    EXPECT_EQ(r.read(), 0);
}

// Encodes a 0.05 second stereo tone to FLAC and, if picture is not null, embeds that image. The
// flac and metaflac command line tools must be installed, or the expectations in here fail.
std::filesystem::path makeFlac(const TempDir& dir, const std::string& name, const std::filesystem::path* picture)
{
    const auto wav = dir.file(name + ".wav");
    const auto flac = dir.file(name + ".flac");
    EXPECT_TRUE(makeToneWav(wav, 44100, 16, 2, 0.05));
    EXPECT_EQ(runCommand("flac --totally-silent -f -o " + shellQuoted(flac) + " " + shellQuoted(wav)), 0);
    if (picture != nullptr) {
        // The fields between the bars are type, MIME type, description, dimensions and file. With
        // MIME type and dimensions left empty, metaflac takes them from the picture itself.
        EXPECT_EQ(runCommand("metaflac --import-picture-from=" + shellQuoted("3||||" + picture->string()) + " " +
                             shellQuoted(flac)),
                  0);
    }
    return flac;
}

TEST(ImageFileRead, EmbeddedPictureOfFlac)
{
    TempDir dir;
    const std::vector<uint8_t> jpeg = makeJpeg(dir.path());
    ASSERT_FALSE(jpeg.empty());
    // The result is compared with the bytes makeJpeg returned, so this name must match the file it
    // leaves in the directory.
    const auto cover = dir.path() / "fixture-gray.jpg";
    const auto flac = makeFlac(dir, "withpic", &cover);
    CAudioFileAttachedPictureRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    ASSERT_EQ(r.getSize(), jpeg.size());
    ASSERT_EQ(r.read(), static_cast<int64_t>(jpeg.size()));
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), r.getImageData()));
    r.close();
    EXPECT_EQ(r.getSize(), 0u);
    EXPECT_EQ(r.getImageData(), nullptr);
}

TEST(ImageFileRead, FactoryPicksTheReader)
{
    TempDir dir;
    const std::vector<uint8_t> jpeg = makeJpeg(dir.path());
    const std::vector<uint8_t> png = makePng(dir.path());
    ASSERT_FALSE(jpeg.empty());
    ASSERT_FALSE(png.empty());
    const auto flac = makeFlac(dir, "nopic", nullptr);

    std::unique_ptr<CImageFileReadBase> r(createImageFileRead(flac.wstring()));
    ASSERT_NE(r, nullptr);
    // An audio file without a picture still gets a reader. The caller learns that there is no
    // picture from the size of 0, not from a null result.
    EXPECT_NE(dynamic_cast<CAudioFileAttachedPictureRead*>(r.get()), nullptr);
    EXPECT_EQ(r->getSize(), 0u);
    EXPECT_EQ(r->read(), 0);
    EXPECT_EQ(r->getImageData(), nullptr);

    // The caller owns the reader the factory returns; each reset deletes the one before it.
    r.reset(createImageFileRead(writeBytes(dir, "cover.jpg", jpeg).wstring()));
    ASSERT_NE(r, nullptr);
    EXPECT_NE(dynamic_cast<CJpegFileRead*>(r.get()), nullptr);
    // The extension is matched without regard to case.
    r.reset(createImageFileRead(writeBytes(dir, "cover.JPEG", jpeg).wstring()));
    EXPECT_NE(dynamic_cast<CJpegFileRead*>(r.get()), nullptr);
    r.reset(createImageFileRead(writeBytes(dir, "cover.png", png).wstring()));
    EXPECT_NE(dynamic_cast<CPngFileRead*>(r.get()), nullptr);
    // With no extension the content decides, so PNG and JPEG bytes lead to different readers.
    r.reset(createImageFileRead(writeBytes(dir, "noext", png).wstring()));
    EXPECT_NE(dynamic_cast<CPngFileRead*>(r.get()), nullptr);
    r.reset(createImageFileRead(writeBytes(dir, "noextjpeg", jpeg).wstring()));
    EXPECT_NE(dynamic_cast<CJpegFileRead*>(r.get()), nullptr);

    // Wrong content for the name, an unknown extension, an overlong extension, the empty path.
    EXPECT_EQ(createImageFileRead(writeBytes(dir, "wrong.png", jpeg).wstring()), nullptr);
    // A known extension settles which reader is tried, with no second attempt by content: the JPEG
    // bytes that open as "noextjpeg" are refused as "wrong.png".
    EXPECT_EQ(createImageFileRead(writeBytes(dir, "wrong.jpg", png).wstring()), nullptr);
    EXPECT_EQ(createImageFileRead(writeBytes(dir, "cover.gif", jpeg).wstring()), nullptr);
    EXPECT_EQ(createImageFileRead(writeBytes(dir, "cover." + std::string(130, 'j'), jpeg).wstring()), nullptr);
    EXPECT_EQ(createImageFileRead(L""), nullptr);
}

TEST(ImageFileRead, DsfPictureButNotDsdiff)
{
    TempDir dir;
    const std::vector<uint8_t> jpeg = makeJpeg(dir.path());
    ASSERT_FALSE(jpeg.empty());
    DsfSpec dsf;
    // One-bit samples per channel: 8 x 4096 = 32768, which fills exactly the 4096 bytes given to
    // each of the two channels below.
    dsf.sampleCount = 8 * 4096;
    dsf.dsd.assign(2, std::vector<uint8_t>(4096, 0x69));
    // The tag also carries a title, so the reader has to find the picture among other frames.
    dsf.id3 = Id3v2Writer(3).text("TIT2", U"Dsd").apic("image/jpeg", 3, U"", jpeg).build();
    const auto dsfPath = dir.file("a.dsf");
    ASSERT_TRUE(writeDsf(dsfPath, dsf));
    std::unique_ptr<CImageFileReadBase> r(createImageFileRead(dsfPath.wstring()));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->getSize(), jpeg.size());
    ASSERT_EQ(r->read(), static_cast<int64_t>(jpeg.size()));
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), r->getImageData()));

    DsdiffSpec dff;
    dff.dsd.assign(2, std::vector<uint8_t>(4096, 0x69));
    const auto dffPath = dir.file("a.dff");
    ASSERT_TRUE(writeDsdiff(dffPath, dff));
    CAudioFileAttachedPictureRead picture;
    // Here the open itself fails, so the factory returns null, unlike the FLAC without a picture,
    // which still gets a reader of size 0.
    EXPECT_EQ(picture.open(dffPath.wstring()), 2);
    EXPECT_EQ(picture.getSize(), 0u);
    EXPECT_EQ(createImageFileRead(dffPath.wstring()), nullptr);
}

} // namespace

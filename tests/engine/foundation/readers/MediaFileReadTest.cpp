// The media-library item reader over a Music folder made with the real tools: the same samples as the file
// readers give for the same files, format names and flags, play ranges, tags and artwork, the URLs it
// refuses, and the factory rows that choose it.
#include "engine/foundation/readers/CIOSMediaFileRead.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/factory/PictureSourceFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/readers/CAExtAudioFileRead.h"
#include "engine/foundation/readers/CFlacFileRead.h"
#include "engine/foundation/readers/CWavFileRead.h"
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaQuery.h"
#include "platform/mediaplayer/MediaLibraryContents.h"

#include "tests/support/MusicFolder.h"
#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace testsupport;

namespace
{

std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// A library over `music`, made the default and synchronised.
std::shared_ptr<MPMediaLibrary> openLibrary(const std::filesystem::path& music, const TempDir& dir)
{
    auto library = std::make_shared<MPMediaLibrary>(music, dir.file("index.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(library);
    library->synchronize();
    return library;
}

// The asset URL of the item whose file is `relative` (empty when the library has no such item).
std::string urlOf(const std::string& relative)
{
    MPMediaQuery query;
    query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(mediaplayer::persistentIDForPath(relative),
                                                                          MPMediaItemPropertyPersistentID));
    const auto items = query.items();
    return items.size() == 1 ? items[0]->assetURL().value_or("") : std::string();
}

std::vector<int32_t> readAllFrames(CAudioFileReadBase& reader, int64_t frames)
{
    const unsigned channels = reader.getChannelCount();
    std::vector<std::vector<int32_t>> planes(channels, std::vector<int32_t>(static_cast<size_t>(frames)));
    std::vector<int32_t*> pointers;
    for (auto& p : planes)
        pointers.push_back(p.data());
    int64_t done = 0;
    while (done < frames) {
        const int64_t n = reader.readInt32(pointers.data(), std::min<int64_t>(4096, frames - done), done);
        if (n <= 0)
            break;
        done += n;
    }
    std::vector<int32_t> interleaved;
    for (int64_t i = 0; i < done; ++i)
        for (unsigned c = 0; c < channels; ++c)
            interleaved.push_back(planes[c][static_cast<size_t>(i)]);
    return interleaved;
}

class MediaFileRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MusicFolder::shared();
        ASSERT_NE(folder, nullptr);
        library = openLibrary(folder->root, dir);
    }
    void TearDown() override { MPMediaLibrary::setDefaultMediaLibrary(nullptr); }

    const MusicFolder* folder = nullptr;
    TempDir dir;
    std::shared_ptr<MPMediaLibrary> library;
};

struct SameSamplesCase {
    const char* name;
    const char* file;
    std::unique_ptr<CAudioFileReadBase> (*fileReader)();
    const char* format;
    uint32_t rate, bits, channels;
    bool lossless, compressed;
};

class MediaFileReadSamples : public MediaFileRead, public ::testing::WithParamInterface<SameSamplesCase>
{
};

TEST_P(MediaFileReadSamples, SameSamplesAsTheFileReader)
{
    const SameSamplesCase& c = GetParam();
    const std::string url = urlOf(c.file);
    ASSERT_FALSE(url.empty());
    CIOSMediaFileRead item;
    ASSERT_EQ(item.open(wide(url)), 0);
    EXPECT_STREQ(item.getFormatName(), c.format);
    EXPECT_EQ(item.getSampleRate(), c.rate);
    EXPECT_EQ(item.getBitsPerSample(), c.bits);
    EXPECT_EQ(item.getChannelCount(), c.channels);
    EXPECT_EQ(item.isLossless(), c.lossless);
    EXPECT_EQ(item.isCompressed(), c.compressed);
    EXPECT_EQ(item.getPath(), wide(url));

    std::unique_ptr<CAudioFileReadBase> file = c.fileReader();
    ASSERT_EQ(file->open(folder->file(c.file).wstring()), 0);
    ASSERT_EQ(item.getFrameCount(), file->getFrameCount());
    ASSERT_GT(item.getFrameCount(), 10000);
    const std::vector<int32_t> fromItem = readAllFrames(item, item.getFrameCount());
    const std::vector<int32_t> fromFile = readAllFrames(*file, file->getFrameCount());
    ASSERT_EQ(fromItem.size(), static_cast<size_t>(item.getFrameCount() * c.channels));
    EXPECT_EQ(fromItem, fromFile);
    EXPECT_GT(*std::max_element(fromItem.begin(), fromItem.end()), 1 << 28); // a tone, not silence
}

INSTANTIATE_TEST_SUITE_P(
    Items, MediaFileReadSamples,
    ::testing::Values(SameSamplesCase{"wav", "Loose/untagged.wav",
                                      [] { return std::unique_ptr<CAudioFileReadBase>(new CWavFileRead); }, "WAV",
                                      48000, 24, 1, true, false},
                      SameSamplesCase{"flac", "Artist A/Album One/01 First.flac",
                                      [] { return std::unique_ptr<CAudioFileReadBase>(new CFlacFileRead); }, "FLAC",
                                      44100, 16, 2, true, true},
                      SameSamplesCase{"mp3", "Artist A/Album One/02 Second.mp3",
                                      [] { return std::unique_ptr<CAudioFileReadBase>(new CAExtAudioFileRead); }, "MP3",
                                      44100, 32, 2, false, true},
                      SameSamplesCase{"alac", "Various/Comp/01 Alpha.m4a",
                                      [] { return std::unique_ptr<CAudioFileReadBase>(new CAExtAudioFileRead); },
                                      "ALAC", 48000, 24, 2, true, true},
                      SameSamplesCase{"aac", "Various/Comp/02 Beta.m4a",
                                      [] { return std::unique_ptr<CAudioFileReadBase>(new CAExtAudioFileRead); }, "AAC",
                                      44100, 32, 2, false, true}),
    testsupport::byName);

TEST_F(MediaFileRead, BitRates)
{
    CIOSMediaFileRead mp3;
    ASSERT_EQ(mp3.open(wide(urlOf("Artist A/Album One/02 Second.mp3"))), 0);
    EXPECT_FALSE(mp3.isVariableBitRate());
    EXPECT_EQ(mp3.getBitRate(), 192000u);
    CIOSMediaFileRead flac;
    ASSERT_EQ(flac.open(wide(urlOf("Artist A/Album One/01 First.flac"))), 0);
    EXPECT_TRUE(flac.isVariableBitRate());
    // The average over the item: data bytes x 8 x rate / frames, below the PCM rate of 1411200.
    EXPECT_GT(flac.getBitRate(), 100000u);
    EXPECT_LT(flac.getBitRate(), 1411200u);
    CIOSMediaFileRead wav;
    ASSERT_EQ(wav.open(wide(urlOf("Loose/untagged.wav"))), 0);
    EXPECT_EQ(wav.getBitRate(), 48000u * 24u);
}

TEST_F(MediaFileRead, PlayRangeReadsItsFramesThenSilence)
{
    const std::wstring url = wide(urlOf("Artist A/Album One/01 First.flac"));
    CIOSMediaFileRead whole;
    ASSERT_EQ(whole.open(url), 0);
    const std::vector<int32_t> all = readAllFrames(whole, whole.getFrameCount());

    CIOSMediaFileRead r;
    ASSERT_EQ(r.open(url), 0);
    ASSERT_TRUE(r.setPlayRange(1000, 5000));
    EXPECT_EQ(r.getPlayRangeStart(), 1000);
    EXPECT_EQ(r.getFrameCount(), 4000);
    std::vector<int32_t> left(8192, 7), right(8192, 7);
    int32_t* planes[2] = {left.data(), right.data()};
    EXPECT_EQ(r.readFramesRaw(planes, 8192, 0), 4000);
    for (size_t i = 0; i < 4000; ++i) {
        ASSERT_EQ(left[i], all[(1000 + i) * 2]) << i;
        ASSERT_EQ(right[i], all[(1000 + i) * 2 + 1]) << i;
    }
    for (size_t i = 4000; i < 8192; ++i)
        ASSERT_TRUE(left[i] == 0 && right[i] == 0) << i;
    EXPECT_EQ(r.getPosition(), 4000);
    // -1 means the end; a seek lands sample-exactly.
    ASSERT_TRUE(r.setPlayRange(2000, -1));
    EXPECT_EQ(r.getFrameCount(), whole.getFrameCount() - 2000);
    EXPECT_EQ(r.seek(100), 100);
    float fl[16], fr[16];
    float* fplanes[2] = {fl, fr};
    ASSERT_EQ(r.readFramesFloat(fplanes, 16, 0), 16);
    EXPECT_FLOAT_EQ(fl[0], static_cast<float>(all[2100 * 2]) / 2147483648.0f);
}

TEST_F(MediaFileRead, TagsComeFromTheDictionaryAndTheItemsId3Tag)
{
    const std::string url = urlOf("Artist A/Album One/02 Second.mp3");
    CIOSMediaFileRead r;
    ASSERT_EQ(r.open(wide(url)), 0);
    const MetadataTag& tag = r.getMetadataTag();
    EXPECT_EQ(tag.getField(kMetaTitle), L"Second");
    EXPECT_EQ(tag.getField(kMetaArtist), L"Artist A");
    EXPECT_EQ(tag.getField(kMetaAlbum), L"Album One");
    EXPECT_EQ(tag.getField(kMetaAlbumArtist), L"Artist A"); // TPE2, from the ID3v2 tag of the file
    EXPECT_EQ(tag.getField(kMetaDisc), L"1");               // TPOS
    EXPECT_EQ(tag.getField(kMetaComposer), L"Composer C");
    EXPECT_EQ(tag.getField(kMetaArtworkPath), wide(url));
    EXPECT_EQ(r.getArtworkSize(), static_cast<int64_t>(folder->jpeg.size()));
    std::vector<uint8_t> picture(folder->jpeg.size());
    EXPECT_EQ(r.readArtwork(picture.data(), static_cast<int64_t>(picture.size())),
              static_cast<int64_t>(folder->jpeg.size()));
    EXPECT_EQ(picture, folder->jpeg);
}

TEST_F(MediaFileRead, AlbumArtworkPropertyFillsASmallBufferAndGivesTheFullSize)
{
    const std::string url = urlOf("Artist A/Album One/01 First.flac");
    CIOSMediaFileRead r;
    ASSERT_EQ(r.open(wide(url)), 0);
    EXPECT_EQ(r.getMetadataTag().getField(kMetaTitle), L"First");
    EXPECT_EQ(r.getMetadataTag().getField(kMetaArtworkPath), wide(url));
    const int64_t size = static_cast<int64_t>(folder->jpeg.size());
    EXPECT_EQ(r.getArtworkSize(), size);
    std::vector<uint8_t> small(10, 0);
    EXPECT_EQ(r.readArtwork(small.data(), 10), size);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), folder->jpeg.begin()));
    EXPECT_EQ(r.readArtwork(nullptr, 0), size);
}

TEST_F(MediaFileRead, RefusesAnythingButTheLibrarysOwnUrls)
{
    const std::string url = urlOf("Artist A/Album One/01 First.flac");
    const std::string file = folder->file("Artist A/Album One/01 First.flac").string();
    const std::string id = url.substr(url.find("?id=") + 4);
    const std::string refused[] = {
        file,
        "file:" + file,
        "file://" + file,
        "concat:" + file + "|" + file,
        "media-library://item/item.flac?id=12345",
        "media-library://item/item.wav?id=" + id,
        "media-library://item/item.flac?id=" + id + "#",
        "",
    };
    for (const std::string& text : refused) {
        CIOSMediaFileRead r;
        EXPECT_EQ(r.open(wide(text)), 2) << text;
        EXPECT_TRUE(r.getPath().empty());
        EXPECT_STREQ(r.getFormatName(), "");
    }
}

TEST_F(MediaFileRead, LinearPcmIsNamedByTheUrlsExtensionAndOnlyMonoOrStereoOpens)
{
    TempDir music;
    ASSERT_TRUE(makeToneWav(music.file("a.aiff"), 44100, 16, 2, 0.2));
    ASSERT_TRUE(makeToneWav(music.file("b.wav"), 44100, 16, 2, 0.2));
    std::filesystem::copy_file(music.file("b.wav"), music.file("c.bwf"));
    ASSERT_TRUE(makeToneWav(music.file("six.wav"), 44100, 16, 6, 0.2));
    TempDir index;
    openLibrary(music.path(), index);
    const std::pair<const char*, const char*> named[] = {{"a.aiff", "AIFF"}, {"b.wav", "WAV"}, {"c.bwf", "WAV"}};
    for (const auto& [name, format] : named) {
        CIOSMediaFileRead r;
        ASSERT_EQ(r.open(wide(urlOf(name))), 0) << name;
        EXPECT_STREQ(r.getFormatName(), format);
        EXPECT_TRUE(r.isLossless());
        EXPECT_FALSE(r.isCompressed());
        r.close();
        EXPECT_STREQ(r.getFormatName(), format); // close keeps the name
    }
    CIOSMediaFileRead six;
    EXPECT_EQ(six.open(wide(urlOf("six.wav"))), 3);
}

TEST_F(MediaFileRead, FactoriesChooseTheItemReaderForAssetUrls)
{
    for (const char* file : {"Loose/untagged.wav", "Artist A/Album One/01 First.flac",
                             "Artist A/Album One/02 Second.mp3", "Various/Comp/01 Alpha.m4a"}) {
        const std::wstring url = wide(urlOf(file));
        std::unique_ptr<CAudioFileReadBase> r(createAudioFileRead(url));
        ASSERT_NE(r, nullptr) << file;
        EXPECT_NE(dynamic_cast<CIOSMediaFileRead*>(r.get()), nullptr) << file;
        std::unique_ptr<CAudioFileReadBase> picture(createPictureSourceFileRead(url));
        ASSERT_NE(picture, nullptr) << file;
        EXPECT_NE(dynamic_cast<CIOSMediaFileRead*>(picture.get()), nullptr) << file;
    }
    // An unknown item, or an extension with more letters that is no asset URL, opens nothing.
    EXPECT_EQ(createAudioFileRead(L"media-library://item/item.m4a?id=12345"), nullptr);
    EXPECT_EQ(createAudioFileRead(folder->file("Various/Comp/01 Alpha.m4a").wstring() + L"x"), nullptr);
}

} // namespace

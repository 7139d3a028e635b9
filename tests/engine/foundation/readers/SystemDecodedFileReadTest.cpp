// System-decoded reader (MP3, AAC, ALAC): format, lengths, range, reads, tags from the information
// dictionary, iTunes metadata, ID3v2 and ID3v1, and artwork, over files made with lame and ffmpeg.
#include "engine/foundation/readers/CAExtAudioFileRead.h"

#include "tests/support/Id3Writer.h"
#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

using namespace testsupport;

namespace
{

// Each test encodes a synthetic tone into the format it needs, opens the result with the reader
// and compares what the reader reports or delivers with values known from the input. GoogleTest
// builds a fresh fixture per test, so SetUp first writes a one-second stereo tone, 44100 frames,
// which is the length many checks expect. The helpers turn that tone, or another WAV, into an
// encoded file and return its path. The failure tests at the end reuse the same helpers, but swap
// the reader's open descriptors in the middle of a read.
class SystemDecodedFileRead : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps GoogleTest from running the test body, so no test starts without
    // its input.
    void SetUp() override
    {
        wav = dir.file("tone.wav");
        ASSERT_TRUE(makeToneWav(wav, 44100, 16, 2, 1.0));
    }

    // Only the paths are quoted; the options reach the shell as they stand. A failed run is
    // recorded with EXPECT, because ASSERT cannot be used in a function that returns a value, and
    // the path is returned all the same.
    std::filesystem::path lame(const std::string& name, const std::string& options)
    {
        const auto out = dir.file(name);
        EXPECT_EQ(runCommand("lame --quiet " + options + " " + shellQuoted(wav) + " " + shellQuoted(out)), 0);
        return out;
    }

    // The text in before lands ahead of -i and so applies to the input, while after applies to the
    // output. With no codec given, ffmpeg chooses container and codec from the extension in name.
    // A null input means the fixture's tone.
    std::filesystem::path ffmpeg(const std::string& name, const std::string& before, const std::string& after,
                                 const std::filesystem::path* input = nullptr)
    {
        const auto out = dir.file(name);
        EXPECT_EQ(runCommand("ffmpeg -v error -y " + before + " -i " + shellQuoted(input ? *input : wav) + " " + after +
                             " " + shellQuoted(out)),
                  0);
        return out;
    }

    TempDir dir;
    std::filesystem::path wav;
};

TEST_F(SystemDecodedFileRead, Mp3Format)
{
    const auto mp3 = lame("cbr.mp3", "-b 320");
    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(mp3.wstring()), 0);
    EXPECT_STREQ(r.getFormatName(), "MP3");
    EXPECT_EQ(r.getSampleRate(), 44100u);
    // The depth is 32 although the tone has 16 bits: for the lossy formats the reader reports the
    // width of its decoded samples, and only ALAC gives the source's depth.
    EXPECT_EQ(r.getBitsPerSample(), 32u);
    EXPECT_EQ(r.getChannelCount(), 2u);
    EXPECT_TRUE(r.isCompressed());
    EXPECT_FALSE(r.isLossless());
    EXPECT_FALSE(r.isVariableBitRate());
    EXPECT_EQ(r.getBitRate(), 320000u);
    EXPECT_EQ(r.getFrameCount(), 44100); // the LAME header gives the exact length
    EXPECT_FALSE(r.isOnOpticalDisc());
    EXPECT_FALSE(r.reopen());
    EXPECT_FALSE(r.isEndOfData());
    // Closing must forget the file: the path becomes empty and the length 0.
    r.close();
    EXPECT_TRUE(r.getPath().empty());
    EXPECT_EQ(r.getFrameCount(), 0);
}

TEST_F(SystemDecodedFileRead, VariableBitRateMp3UsesTheAverage)
{
    const auto mp3 = lame("vbr.mp3", "-V 2");
    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(mp3.wstring()), 0);
    EXPECT_TRUE(r.isVariableBitRate());
    // The tone lasts one second, so bytes times 8 is already bits per second. A file of 30000
    // bytes would have to report more than (30000 - 4096) * 8 / 2 = 103616 and at most 240000. The
    // size is unsigned, so the lower bound needs a file larger than 4096 bytes.
    const uint64_t size = std::filesystem::file_size(mp3);
    // Average = data bytes x 8 x rate / frames: the data is nearly the whole file.
    EXPECT_GT(r.getBitRate(), (size - 4096) * 8 * 44100 / 44100 / 2);
    EXPECT_LE(r.getBitRate(), size * 8);
    EXPECT_EQ(r.getFrameCount(), 44100);
}

struct RefuseCase {
    const char* name;
    std::string make; // ffmpeg output options
    int expected;
};

// Two codes are told apart: 3 for real audio whose format or channel count is not accepted, 2 for
// something that cannot be opened as audio at all, such as a missing file, a folder, plain text or
// an empty path.
TEST_F(SystemDecodedFileRead, RefusesOtherFormatsAndChannelCounts)
{
    const auto six = dir.file("six.wav");
    ASSERT_TRUE(makeToneWav(six, 44100, 16, 6, 0.2));
    // Stereo AAC opens in other tests, so the six channels are what gets this file refused.
    const auto aac6 = ffmpeg("six.m4a", "", "-c:a aac", &six);
    const auto aiff = ffmpeg("t.aiff", "", "");
    const auto flac = ffmpeg("t.flac", "", "");
    const std::pair<std::filesystem::path, int> cases[] = {
        {aac6, 3}, {wav, 3}, {aiff, 3}, {flac, 3}, {dir.file("missing.mp3"), 2}, {dir.path(), 2}};
    for (const auto& [path, expected] : cases) {
        CAExtAudioFileRead r;
        EXPECT_EQ(r.open(path.wstring()), expected) << path;
        EXPECT_TRUE(r.getPath().empty());
    }
    // The name says MP3 but the content is a playlist, so the extension alone must not be enough.
    // The 19 bytes are the 18 characters and the terminating null.
    const auto text = dir.file("text.mp3");
    ASSERT_TRUE(writeFile(text, "#EXTM3U\nother.mp3\n", 19));
    CAExtAudioFileRead r;
    EXPECT_EQ(r.open(text.wstring()), 2);
    EXPECT_EQ(r.open(L""), 2);
}

TEST_F(SystemDecodedFileRead, AlacDepthFromTheFlags)
{
    // No sample format is passed to the encoder, so the 24-bit depth of the ALAC file comes from
    // this input. Its 0.3 s at 48000 Hz are the 14400 frames checked at the end.
    const auto wav24 = dir.file("t24.wav");
    ASSERT_TRUE(makeToneWav(wav24, 48000, 24, 2, 0.3));
    const std::pair<std::filesystem::path, uint32_t> cases[] = {{ffmpeg("a16.m4a", "", "-c:a alac"), 16u},
                                                                {ffmpeg("a24.m4a", "", "-c:a alac", &wav24), 24u}};
    for (const auto& [path, bits] : cases) {
        CAExtAudioFileRead r;
        ASSERT_EQ(r.open(path.wstring()), 0);
        EXPECT_STREQ(r.getFormatName(), "ALAC");
        EXPECT_EQ(r.getBitsPerSample(), bits);
        EXPECT_TRUE(r.isLossless());
        EXPECT_TRUE(r.isVariableBitRate());
        EXPECT_GT(r.getBitRate(), 0u);
    }
    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(cases[1].first.wstring()), 0);
    EXPECT_EQ(r.getSampleRate(), 48000u);
    EXPECT_EQ(r.getFrameCount(), 14400);
}

TEST_F(SystemDecodedFileRead, AacLengthIsTheEncodedLength)
{
    const auto m4a = ffmpeg("a.m4a", "", "-c:a aac -b:a 128k");
    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(m4a.wstring()), 0);
    EXPECT_STREQ(r.getFormatName(), "AAC");
    EXPECT_EQ(r.getBitsPerSample(), 32u);
    EXPECT_EQ(r.getFrameCount(), 44100);
    // Everything up to the end is delivered, nothing beyond.
    std::vector<int32_t> l(50000, 1), rr(50000, 1);
    int32_t* p[2] = {l.data(), rr.data()};
    EXPECT_EQ(r.readFramesRaw(p, 50000, 0), 44100);
    // The buffers began filled with 1, so zeros here show that the reader itself cleared the 5900
    // frames between the end of the stream and the requested 50000.
    for (size_t i = 44100; i < 50000; ++i)
        ASSERT_EQ(l[i], 0);
}

TEST_F(SystemDecodedFileRead, PlayRangeAndOffsetReads)
{
    const auto mp3 = lame("r.mp3", "-b 192");
    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(mp3.wstring()), 0);
    // The end of a range is exclusive: 0 to 1000 gives 1000 frames.
    ASSERT_TRUE(r.setPlayRange(0, 1000));
    EXPECT_EQ(r.getFrameCount(), 1000);
    // The fill value 7 makes a frame the reader left alone distinguishable from one it set to
    // zero.
    std::vector<int32_t> l(4096, 7), rr(4096, 7);
    int32_t* p[2] = {l.data(), rr.data()};
    EXPECT_EQ(r.readFramesRaw(p, 4096, 0), 1000);
    for (size_t i = 1000; i < 4096; ++i)
        ASSERT_EQ(l[i], 0);
    EXPECT_EQ(r.getRemainingFrames(), 0);
    EXPECT_EQ(r.readFramesRaw(p, 16, 0), 0); // at the end of the range: nothing, and no wrap-around

    // Offset reads with fewer frames left than asked zero from offset + delivered.
    ASSERT_TRUE(r.setPlayRange(2000, 2100));
    // Positions count from the start of the range, not of the file, so the position is 0 while the
    // range starts at frame 2000.
    EXPECT_EQ(r.getPlayRangeStart(), 2000);
    EXPECT_EQ(r.getPosition(), 0);
    std::vector<int32_t> a(1024, 9), b(1024, 9);
    int32_t* q[2] = {a.data(), b.data()};
    // 512 frames are asked for at buffer offset 256, but the range holds only 100. The samples go
    // to 256..355, zeros to 356..767, and everything before 256 and from 768 on keeps its 9.
    EXPECT_EQ(r.readFramesRaw(q, 512, 256), 100);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(a[i], 9);
    for (size_t i = 356; i < 768; ++i)
        ASSERT_EQ(a[i], 0);
    EXPECT_EQ(a[768], 9);

    // A negative start counts as 0 and a negative end as the end of the file, which gives the full
    // length back.
    ASSERT_TRUE(r.setPlayRange(-5, -1));
    EXPECT_EQ(r.getFrameCount(), 44100);
    // An end before the start also means the end of the file: 44100 - 40000 = 4100 frames.
    ASSERT_TRUE(r.setPlayRange(40000, 30000));
    EXPECT_EQ(r.getFrameCount(), 4100);
    EXPECT_EQ(r.seek(100), 100);
    EXPECT_EQ(r.getPosition(), 100);
}

TEST_F(SystemDecodedFileRead, FloatReadMatchesIntegerRead)
{
    const auto m4a = ffmpeg("f.m4a", "", "-c:a alac");
    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(m4a.wstring()), 0);
    std::vector<int32_t> il(700), ir(700);
    int32_t* ip[2] = {il.data(), ir.data()};
    ASSERT_EQ(r.readFramesRaw(ip, 700, 0), 700);
    // Both reads must cover the same frames, so the reader goes back to the start in between.
    ASSERT_EQ(r.seek(0), 0);
    std::vector<float> fl(700), fr(700);
    float* fp[2] = {fl.data(), fr.data()};
    ASSERT_EQ(r.readFramesFloat(fp, 700, 0), 700);
    // Exact equality is possible because dividing by 2^31 only changes a float's exponent:
    // 1073741824 becomes 0.5 and the lowest integer becomes -1.0.
    for (size_t i = 0; i < 700; ++i)
        ASSERT_EQ(fl[i], static_cast<float>(il[i]) / 2147483648.0f);
}

TEST_F(SystemDecodedFileRead, NullPlaneSkipsItsChannel)
{
    const auto m4a = ffmpeg("n.m4a", "", "-c:a alac");
    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(m4a.wstring()), 0);
    std::vector<int32_t> l(300), rr(300);
    int32_t* both[2] = {l.data(), rr.data()};
    ASSERT_EQ(r.readFramesRaw(both, 300, 0), 300);
    std::vector<int32_t> right(300, 5);
    // A null plane must not shift the channels: the right plane still gets the right channel, and
    // the position advances as in a full read.
    int32_t* rightOnly[2] = {nullptr, right.data()};
    ASSERT_EQ(r.seek(0), 0);
    ASSERT_EQ(r.readFramesRaw(rightOnly, 300, 0), 300);
    EXPECT_EQ(right, rr);
    EXPECT_EQ(r.getPosition(), 300);
}

TEST_F(SystemDecodedFileRead, EstimatedLengthEndsAtTheData)
{
    // An MP3 without the encoder header whose length estimate is too long (padding after the frames makes
    // the file look longer): the first empty read ends the data and clamps the count.
    const auto mp3 = lame("nohdr.mp3", "-t -b 128");
    std::vector<uint8_t> bytes = readAll(mp3);
    // At 128 kbit/s a second takes 16000 bytes, so 200000 zero bytes look like about 12.5 s more
    // audio to an estimate made from the file size.
    bytes.resize(bytes.size() + 200000, 0);
    const auto padded = dir.file("padded.mp3");
    ASSERT_TRUE(writeFile(padded, bytes.data(), bytes.size()));
    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(padded.wstring()), 0);
    // Taken before any read, because reading to the end replaces the estimate with the true count.
    const int64_t estimate = r.getFrameCount();
    std::vector<int32_t> l(4096), rr(4096);
    int32_t* p[2] = {l.data(), rr.data()};
    int64_t total = 0;
    // The bound of 1000 blocks, about 4 million frames, ends the loop even if the reader never
    // returned 0.
    for (int i = 0; i < 1000; ++i) {
        const int64_t got = r.readFramesRaw(p, 4096, 0);
        if (got == 0)
            break;
        total += got;
    }
    EXPECT_GT(estimate, total);
    EXPECT_EQ(r.getFrameCount(), total);
    EXPECT_EQ(r.getRemainingFrames(), 0);
    // An MP3 frame at this rate decodes to 1152 samples per channel. Without the header nothing
    // says how much to trim, so the total is a whole number of such frames.
    EXPECT_EQ(total % 1152, 0);
}

TEST_F(SystemDecodedFileRead, M4aTagsAndCover)
{
    const std::vector<uint8_t> jpeg = makeJpeg(dir.path());
    ASSERT_FALSE(jpeg.empty());
    // This must be the name under which makeJpeg leaves its picture in the folder. The video
    // stream is copied, not encoded again, so the cover can be compared byte for byte.
    const auto cover = dir.path() / "fixture-gray.jpg";
    const auto out = dir.file("tagged.m4a");
    ASSERT_EQ(runCommand("ffmpeg -v error -y -i " + shellQuoted(wav) + " -i " + shellQuoted(cover) +
                         " -map 0:a -map 1:v -c:a aac -c:v copy -disposition:v:0 attached_pic "
                         "-metadata title='Song  ' -metadata artist=Art -metadata album=Alb -metadata genre=Pop "
                         "-metadata composer=Comp -metadata date=2012-03-04 -metadata track=3/9 "
                         "-metadata album_artist=AlbumArt -metadata compilation=1 " +
                         shellQuoted(out)),
              0);
    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(out.wstring()), 0);
    const MetadataTag& t = r.getMetadataTag();
    // The blanks after the title in the command are gone: the reader trims them.
    EXPECT_EQ(t.getField(kMetaTitle), L"Song");
    EXPECT_EQ(t.getField(kMetaArtist), L"Art");
    EXPECT_EQ(t.getField(kMetaAlbum), L"Alb");
    EXPECT_EQ(t.getField(kMetaGenre), L"Pop");
    EXPECT_EQ(t.getField(kMetaComposer), L"Comp");
    EXPECT_EQ(t.getField(kMetaYear), L"2012");
    EXPECT_EQ(t.getField(kMetaTrack), L"3/9");
    EXPECT_EQ(t.getField(kMetaAlbumArtist), L"AlbumArt");
    EXPECT_EQ(t.getField(kMetaCompilation), L"1");
    EXPECT_EQ(t.getField(kMetaDate), L"2012-03-04");
    EXPECT_FALSE(t.getField(kMetaComment).empty()); // the encoding application
    // The cover is embedded, so the artwork path is the audio file itself.
    EXPECT_EQ(t.getField(kMetaArtworkPath), out.wstring());
    ASSERT_EQ(r.getArtworkSize(), static_cast<int64_t>(jpeg.size()));
    std::vector<uint8_t> got(jpeg.size());
    EXPECT_EQ(r.readArtwork(got.data(), static_cast<int64_t>(got.size())), static_cast<int64_t>(jpeg.size()));
    EXPECT_EQ(got, jpeg);
    // One byte too few: the read must return 0 and leave the buffer untouched rather than deliver
    // part of a picture.
    std::vector<uint8_t> small(jpeg.size() - 1, 0xAB);
    EXPECT_EQ(r.readArtwork(small.data(), static_cast<int64_t>(small.size())), 0);
    EXPECT_EQ(small, std::vector<uint8_t>(jpeg.size() - 1, 0xAB));
}

TEST_F(SystemDecodedFileRead, Mp3Id3v2FillsWhatTheDictionaryLeaves)
{
    const std::vector<uint8_t> jpeg = makeJpeg(dir.path());
    ASSERT_FALSE(jpeg.empty());
    const auto mp3 = lame("plain.mp3", "-b 128");
    // A tag written by hand: the dictionary sees the same frames the ID3 reader sees, plus those it
    // ignores (sort orders, disc, date parts, replay gain).
    const Bytes tag = Id3v2Writer(3)
                          .text("TIT2", U"Dict title")
                          .text("TPE1", U"Artist")
                          .text("TYER", U"2001")
                          .text("TDAT", U"0203")
                          .text("TPOS", U"2/2")
                          .text("TSOA", U"SortAlbum")
                          .text("TSOP", U"SortArtist")
                          .text("TPUB", U"Pub")
                          .text("TSRC", U"ISRC1")
                          .userText("TXXX", U"REPLAYGAIN_TRACK_GAIN", U"-3 dB")
                          .apic("image/jpeg", 3, U"", jpeg)
                          .build();
    // An ID3v2 tag stands ahead of the audio, so the tag's bytes come first and the MP3 follows
    // unchanged.
    std::vector<uint8_t> bytes(tag.begin(), tag.end());
    const std::vector<uint8_t> body = readAll(mp3);
    bytes.insert(bytes.end(), body.begin(), body.end());
    const auto tagged = dir.file("tagged.mp3");
    ASSERT_TRUE(writeFile(tagged, bytes.data(), bytes.size()));

    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(tagged.wstring()), 0);
    const MetadataTag& t = r.getMetadataTag();
    EXPECT_EQ(t.getField(kMetaTitle), L"Dict title");
    EXPECT_EQ(t.getField(kMetaArtist), L"Artist");
    // TDAT holds day then month, so 0203 with the year 2001 becomes 2001-03-02.
    EXPECT_EQ(t.getField(kMetaDate), L"2001-03-02");
    EXPECT_EQ(t.getField(kMetaDisc), L"2/2");
    EXPECT_EQ(t.getField(kMetaSortAlbum), L"SortAlbum");
    EXPECT_EQ(t.getField(kMetaSortArtist), L"SortArtist");
    EXPECT_EQ(t.getField(kMetaPublisher), L"Pub");
    EXPECT_EQ(t.getField(kMetaIsrc), L"ISRC1");
    EXPECT_EQ(t.getField(kMetaTrackGain), L"-3 dB");
    EXPECT_EQ(r.getArtworkSize(), static_cast<int64_t>(jpeg.size()));
    std::vector<uint8_t> got(jpeg.size());
    EXPECT_EQ(r.readArtwork(got.data(), static_cast<int64_t>(got.size())), static_cast<int64_t>(jpeg.size()));
    EXPECT_EQ(got, jpeg);
    // The tag and its picture must not count as audio in the length.
    EXPECT_EQ(r.getFrameCount(), 44100);
}

TEST_F(SystemDecodedFileRead, Mp3Id3v1OnlyAndNoTag)
{
    const auto v1 = lame("v1.mp3", "-b 128 --id3v1-only --tt V1Title --ta V1Artist --tl V1Album --ty 1999 --tn 7");
    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(v1.wstring()), 0);
    const MetadataTag& t = r.getMetadataTag();
    EXPECT_EQ(t.getField(kMetaTitle), L"V1Title");
    EXPECT_EQ(t.getField(kMetaArtist), L"V1Artist");
    EXPECT_EQ(t.getField(kMetaAlbum), L"V1Album");
    EXPECT_EQ(t.getField(kMetaTrack), L"7");
    // ID3v1 stores only a year, so month and day stay blank in the date mask.
    EXPECT_EQ(t.getField(kMetaDate), L"1999-  -");
    EXPECT_EQ(r.getArtworkSize(), 0);

    // The same reader opens a second file without a close, so nothing of the first file's tag may
    // remain.
    const auto none = lame("none.mp3", "-b 128");
    ASSERT_EQ(r.open(none.wstring()), 0);
    EXPECT_TRUE(r.getMetadataTag().getField(kMetaTitle).empty());
    EXPECT_TRUE(r.getMetadataTag().getField(kMetaArtworkPath).empty());
    // The blank date mask, however many trailing blanks the default keeps.
    std::wstring date = r.getMetadataTag().getField(kMetaDate);
    date.erase(date.find_last_not_of(L' ') + 1);
    EXPECT_EQ(date, L"    -  -");
}

// ---- A file that cannot be read on ----

/// Makes every descriptor of this process that has `file` open read `folder` instead, so that each read of them
/// fails (EISDIR) as a failing disk's read does. Returns how many it changed.
int failReadsOfOpenFile(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    // The links in /proc/self/fd show resolved absolute paths, so the file's path is resolved the
    // same way before comparing.
    const std::filesystem::path wanted = std::filesystem::canonical(file);
    // The descriptors are collected first and changed afterwards, so the folder listing is not
    // altered while it is being walked.
    std::vector<int> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == wanted && !error)
            descriptors.push_back(std::stoi(entry.path().filename().string()));
    }
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int changed = 0;
    // dup2 keeps the descriptor's number and swaps what it refers to, so the reader goes on using
    // it unaware. If the folder could not be opened nothing is changed and the result is 0, which
    // the caller treats as a failure.
    for (int fd : descriptors)
        if (folderFd >= 0 && ::dup2(folderFd, fd) >= 0)
            ++changed;
    // The duplicates keep the folder open on their own, so this extra descriptor can go.
    if (folderFd >= 0)
        ::close(folderFd);
    return changed;
}

struct ReadFailureCase {
    const char* name;
    const char* file;
    const char* options; // ffmpeg's encoding options
};

// GoogleTest finds this function through the parameter's namespace and prints the case's name in
// its messages.
void PrintTo(const ReadFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SystemDecodedReadFailure : public SystemDecodedFileRead, public ::testing::WithParamInterface<ReadFailureCase>
{
};

// Reads of the file fail from some point on (an I/O error): the reader delivers what it decoded before, then
// reports the end of its data, so the player ends the song as one cut short, and its length stays the file's. Read
// whole, the same file ends at its length with no such report.
TEST_P(SystemDecodedReadFailure, EndsTheDataAndKeepsTheLength)
{
    const ReadFailureCase& c = GetParam();
    const auto longWav = dir.file("long.wav");
    // Ten seconds, 441000 frames, leave plenty of file unread when the reads begin to fail.
    ASSERT_TRUE(makeToneWav(longWav, 44100, 16, 2, 10.0));
    const auto encoded = ffmpeg(c.file, "", c.options, &longWav);
    constexpr int64_t kBlock = 4096;
    std::vector<int32_t> l(kBlock), rr(kBlock);
    int32_t* p[2] = {l.data(), rr.data()};
    const auto readToTheEnd = [&](CAExtAudioFileRead& r) {
        // Starting got at 1 lets the first pass run; the cap on total stops a reader that never
        // reports an end.
        int64_t total = 0;
        for (int64_t got = 1; got > 0 && total < 1000 * kBlock; total += got)
            got = r.readFramesRaw(p, kBlock, 0);
        return total;
    };

    CAExtAudioFileRead whole;
    ASSERT_EQ(whole.open(encoded.wstring()), 0);
    const int64_t length = whole.getFrameCount();
    EXPECT_EQ(readToTheEnd(whole), length);
    EXPECT_FALSE(whole.isEndOfData()) << "a file read to its end";

    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(encoded.wstring()), 0);
    // One block is read while the file is still good, so the failure strikes in the middle of
    // decoding and not at the open.
    ASSERT_EQ(r.readFramesRaw(p, kBlock, 0), kBlock);
    ASSERT_GT(failReadsOfOpenFile(encoded, dir.path()), 0);
    // Blocks may still arrive after the swap, from data already read, and they count together with
    // the first one.
    const int64_t delivered = kBlock + readToTheEnd(r);
    EXPECT_LT(delivered, length / 2) << "the reads stop soon after they fail";
    EXPECT_TRUE(r.isEndOfData());
    EXPECT_EQ(r.getFrameCount(), length) << "a read error says nothing about the length";
    EXPECT_EQ(r.getPosition(), delivered);
}

// ffmpeg's libmp3lame makes the MP3 here, so the same helper serves all three codecs.
INSTANTIATE_TEST_SUITE_P(Formats, SystemDecodedReadFailure,
                         ::testing::Values(ReadFailureCase{"Mp3", "fail.mp3", "-c:a libmp3lame -b:a 192k"},
                                           ReadFailureCase{"Aac", "fail.m4a", "-c:a aac -b:a 192k"},
                                           ReadFailureCase{"Alac", "fail-alac.m4a", "-c:a alac"}),
                         byName);

} // namespace

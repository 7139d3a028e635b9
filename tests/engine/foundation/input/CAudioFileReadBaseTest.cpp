#include "input/CDsdFileReadBase.h"
#include "input/CPcmFileReadBase.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// A minimal PCM reader over a headerless file of 16-bit stereo frames (4 bytes each).
class RawPcmReader : public CPcmFileReadBase
{
public:
    int opens = 0;
    int closes = 0;
    int64_t rangeStart = 0;
    int64_t rangeEnd = 0;
    int64_t position = 0;
    int64_t totalFrames = 0;
    int64_t rawReads = 0;
    int64_t floatReads = 0;

    int open(const std::wstring& path) override
    {
        ++opens;
        close();
        if (CBinaryFile64::open(path) == -1)
            return kOpenCannotOpen;
        totalFrames = getSize() / 4;
        if (totalFrames == 0) {
            CBinaryFile64::close();
            return kOpenNotThisFormat;
        }
        rangeStart = 0;
        rangeEnd = totalFrames;
        position = 0;
        return kOpenOk;
    }
    void close() override
    {
        ++closes;
        CBinaryFile64::close();
        totalFrames = rangeStart = rangeEnd = position = 0;
    }
    const char* getFormatName() override { return "RAW"; }
    uint32_t getSampleRate() override { return 1000; }
    uint32_t getBitsPerSample() override { return 16; }
    uint32_t getChannelCount() override { return 2; }
    int64_t getFrameCount() override { return rangeEnd - rangeStart; }
    int64_t getPosition() override { return position; }
    int64_t seek(int64_t frame) override
    {
        position = std::clamp<int64_t>(frame, 0, getFrameCount());
        // The file's own positioning stays reachable beside the frame seek.
        CBinaryFile64::seek((rangeStart + position) * 4, 0);
        return position;
    }
    bool setPlayRange(int64_t start, int64_t end) override
    {
        if (!isOpen())
            return false;
        rangeStart = std::clamp<int64_t>(start, 0, totalFrames);
        rangeEnd = (end < 0 || end > totalFrames) ? totalFrames : end;
        if (rangeEnd <= rangeStart)
            rangeEnd = totalFrames;
        position = 0;
        return true;
    }
    int64_t getPlayRangeStart() override { return rangeStart; }
    int64_t readFramesRaw(int32_t* const*, int64_t frames, int64_t) override
    {
        rawReads += frames;
        return frames;
    }
    int64_t readFramesFloat(float* const*, int64_t frames, int64_t) override
    {
        floatReads += frames;
        return frames;
    }
    // Exposes the file position for the test.
    int64_t filePosition() { return tell(); }
};

class RawDsdReader : public CDsdFileReadBase
{
public:
    int64_t rawReads = 0;
    int64_t floatReads = 0;
    int open(const std::wstring&) override { return kOpenNotThisFormat; }
    void close() override {}
    const char* getFormatName() override { return "RAWDSD"; }
    uint32_t getSampleRate() override { return 2822400; }
    uint32_t getChannelCount() override { return 2; }
    int64_t getFrameCount() override { return 0; }
    int64_t getPosition() override { return 0; }
    int64_t seek(int64_t) override { return 0; }
    bool setPlayRange(int64_t, int64_t) override { return true; }
    int64_t getPlayRangeStart() override { return 0; }
    int64_t readFramesRaw(uint8_t* const*, int64_t bits, int64_t) override
    {
        rawReads += bits;
        return bits;
    }
    int64_t readFramesFloat(float* const*, int64_t bits, int64_t) override
    {
        floatReads += bits;
        return bits;
    }
};

std::filesystem::path makeRawFile(const testsupport::TempDir& dir, size_t frames)
{
    const auto path = dir.file("tone.raw");
    std::vector<uint8_t> bytes(frames * 4, 0x5A);
    EXPECT_TRUE(testsupport::writeFile(path, bytes.data(), bytes.size()));
    return path;
}

} // namespace

TEST(CAudioFileReadBase, PlayRangeArithmetic)
{
    testsupport::TempDir dir;
    RawPcmReader r;
    ASSERT_EQ(r.open(makeRawFile(dir, 10000).wstring()), kOpenOk);
    ASSERT_TRUE(r.setPlayRange(1000, 5000));
    EXPECT_EQ(r.getFrameCount(), 4000);
    EXPECT_EQ(r.getPlayRangeStart(), 1000);
    EXPECT_EQ(r.getPlayRangeEnd(), 5000);
    r.seek(250);
    EXPECT_EQ(r.getAbsolutePosition(), 1250);
    EXPECT_EQ(r.filePosition(), 1250 * 4);
    EXPECT_EQ(r.getFileId(), 0);
    EXPECT_EQ(r.getReserved(), 0);
    EXPECT_STREQ(r.getFormatName(), "RAW");
}

TEST(CAudioFileReadBase, ReopenRestoresThePlayRangeNotThePosition)
{
    testsupport::TempDir dir;
    const auto path = makeRawFile(dir, 10000);
    RawPcmReader r;
    ASSERT_EQ(r.open(path.wstring()), kOpenOk);
    ASSERT_TRUE(r.setPlayRange(1000, 5000));
    r.seek(300);
    const int opensBefore = r.opens;
    EXPECT_TRUE(r.reopen());
    EXPECT_EQ(r.opens, opensBefore + 1);
    EXPECT_EQ(r.getPath(), path.wstring());
    EXPECT_EQ(r.getPlayRangeStart(), 1000);
    EXPECT_EQ(r.getFrameCount(), 4000);
    EXPECT_EQ(r.getPosition(), 0);
}

TEST(CAudioFileReadBase, ReopenReportsAFailedOpen)
{
    testsupport::TempDir dir;
    const auto path = makeRawFile(dir, 100);
    RawPcmReader r;
    ASSERT_EQ(r.open(path.wstring()), kOpenOk);
    std::filesystem::remove(path);
    EXPECT_FALSE(r.reopen());
    EXPECT_TRUE(r.getPath().empty());
    // A closed reader has nothing to reopen.
    EXPECT_FALSE(r.reopen());
}

TEST(CAudioFileReadBase, ReopenOfANeverOpenedReaderDoesNothing)
{
    RawPcmReader r;
    EXPECT_FALSE(r.reopen());
    EXPECT_EQ(r.opens, 0);
    EXPECT_EQ(r.closes, 0);
}

TEST(CAudioFileReadBase, SetDefaultDateTimeWritesTrimmedMasks)
{
    RawPcmReader r;
    MetadataTag& tag = r.getMetadataTag();
    tag.setField(kMetaDate, L"-12", false);
    tag.setField(kMetaTime, L"xx", false);
    ASSERT_FALSE(tag.isDateValid());
    r.setDefaultDateTime();
    EXPECT_EQ(tag.fields[kMetaDate], L"    -  -");
    EXPECT_EQ(tag.fields[kMetaTime], L"  :  :");
    EXPECT_TRUE(tag.isDateValid());
}

TEST(CAudioFileReadBase, ArtworkAndOpticalDiscDefaults)
{
    testsupport::TempDir dir;
    RawPcmReader r;
    ASSERT_EQ(r.open(makeRawFile(dir, 10).wstring()), kOpenOk);
    EXPECT_EQ(r.getArtworkSize(), 0);
    std::vector<uint8_t> buffer(32, 0xEE);
    EXPECT_EQ(r.readArtwork(buffer.data(), 32), 0);
    for (uint8_t b : buffer)
        EXPECT_EQ(b, 0);
    EXPECT_FALSE(r.isOnOpticalDisc());
}

TEST(CAudioFileReadBase, OpenResultsOfTheFakeReader)
{
    testsupport::TempDir dir;
    RawPcmReader r;
    EXPECT_EQ(r.open(dir.file("missing.raw").wstring()), kOpenCannotOpen);
    EXPECT_TRUE(r.getPath().empty());
    EXPECT_EQ(r.open(makeRawFile(dir, 0).wstring()), kOpenNotThisFormat);
}

TEST(CPcmFileReadBase, ViewReadsLeadToTheReaderReads)
{
    RawPcmReader r;
    CAudioPlayerInput& view = r;
    int32_t* ip[2] = {nullptr, nullptr};
    float* fp[2] = {nullptr, nullptr};
    EXPECT_EQ(view.readInt32(ip, 64, 0), 64);
    EXPECT_EQ(view.readFloat(fp, 32, 0), 32);
    EXPECT_EQ(r.rawReads, 64);
    EXPECT_EQ(r.floatReads, 32);
    // A PCM reader keeps the DSD silence of readDsd.
    std::vector<uint8_t> d(4, 0);
    uint8_t* dp[2] = {d.data(), nullptr};
    EXPECT_EQ(view.readDsd(dp, 32, 0), 0);
    EXPECT_EQ(d[3], 0x96);
}

TEST(CDsdFileReadBase, OneBitAndViewReads)
{
    RawDsdReader r;
    CAudioPlayerInput& view = r;
    EXPECT_EQ(view.getBitsPerSample(), 1u);
    EXPECT_EQ(view.getBitRate(), 2822400u * 2);
    uint8_t* dp[2] = {nullptr, nullptr};
    float* fp[2] = {nullptr, nullptr};
    EXPECT_EQ(view.readDsd(dp, 4096, 0), 4096);
    EXPECT_EQ(view.readFloat(fp, 1024, 0), 1024);
    EXPECT_EQ(r.rawReads, 4096);
    EXPECT_EQ(r.floatReads, 1024);
    // readInt32 keeps the zero-filling default.
    std::vector<int32_t> i0(8, 9);
    int32_t* ip[2] = {i0.data(), nullptr};
    EXPECT_EQ(view.readInt32(ip, 8, 0), 0);
    EXPECT_EQ(i0[7], 0);
}

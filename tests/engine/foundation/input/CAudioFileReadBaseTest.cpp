/*
 * Checks what the PCM and DSD reader bases add to a concrete reader: delayed seeks, play ranges,
 * reopening and the read calls of the player's interface. One small reader works on a real
 * temporary file and counts its opens, closes, reads and stream seeks; the other has no file and
 * counts only the bits asked for. A seek is kept and reported as the position at once, and the
 * next read that takes a StreamRead passes it to seekStream. The position and end-of-data state
 * reached are published when that read ends. Opening, closing or setting a play range publishes
 * afresh and drops a waiting seek.
 */
#include "engine/foundation/input/CDsdFileReadBase.h"
#include "engine/foundation/input/CPcmFileReadBase.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

// A minimal PCM reader over a headerless file of 16-bit stereo frames (4 bytes each). Its reads deliver
// nothing but move the position by the frames asked for.
class RawPcmReader : public CPcmFileReadBase
{
public:
    int opens = 0;
    int closes = 0;
    int64_t rangeStart = 0;
    int64_t rangeEnd = 0;
    // Counted from rangeStart, not from the start of the file: with a range starting at 1000,
    // position 250 is file frame 1250.
    int64_t position = 0;
    int64_t totalFrames = 0;
    // Raw and float requests are counted apart, so a test can tell which of the two reads a call
    // through the interface reached.
    int64_t rawReads = 0;
    int64_t floatReads = 0;
    int streamSeeks = 0;
    // Set by a test to act out the end of the data, passed on through isStreamEndOfData() and
    // cleared when the stream is moved.
    bool endOfStream = false;
    std::function<void()> duringRead; // runs inside a read, with the stream lock held

    AudioFileOpenResult open(const std::wstring& path) override
    {
        ++opens;
        // Closing first means a failed open leaves the reader empty rather than on its former
        // file. It also raises closes on every open.
        close();
        if (CBinaryFile64::open(path) == -1)
            return kOpenCannotOpen;
        // Whole frames only: 40003 bytes give 10000 frames, and a file under 4 bytes counts as not
        // this format.
        totalFrames = getSize() / 4;
        if (totalFrames == 0) {
            // The base close is enough, since the close() above has already cleared and published
            // the state; calling the override would count a second close.
            CBinaryFile64::close();
            return kOpenNotThisFormat;
        }
        rangeStart = 0;
        rangeEnd = totalFrames;
        position = 0;
        // Comes after the range and position are set, so that the state reported to callers
        // belongs to the new file.
        publishStream();
        return kOpenOk;
    }
    void close() override
    {
        ++closes;
        CBinaryFile64::close();
        totalFrames = rangeStart = rangeEnd = position = 0;
        publishStream();
    }
    const char* getFormatName() override { return "RAW"; }
    uint32_t getSampleRate() override { return 1000; }
    uint32_t getBitsPerSample() override { return 16; }
    uint32_t getChannelCount() override { return 2; }
    int64_t getFrameCount() override { return rangeEnd - rangeStart; }
    // Limits the range to the file and restarts at its first frame. With 10000 frames, (1000,
    // 5000) gives 4000 frames. A negative or too large end means the end of the file, and so does
    // an end at or before the start: (5000, 2000) plays 5000 to 10000.
    bool setPlayRange(int64_t start, int64_t end) override
    {
        if (!isOpen())
            return false;
        rangeStart = std::clamp<int64_t>(start, 0, totalFrames);
        rangeEnd = (end < 0 || end > totalFrames) ? totalFrames : end;
        if (rangeEnd <= rangeStart)
            rangeEnd = totalFrames;
        position = 0;
        publishStream();
        return true;
    }
    int64_t getPlayRangeStart() override { return rangeStart; }
    int64_t readFramesRaw(int32_t* const*, int64_t frames, int64_t) override
    {
        // Must come before position is used: it takes the stream lock and applies a waiting seek
        // through seekStream. It lives to the end of the method, so the position published is the
        // one this read reached.
        const StreamRead access(*this);
        rawReads += frames;
        position = std::min(position + frames, getFrameCount());
        // Runs after the position has moved but before the lock is given up, so a seek made here
        // competes with a read that has already advanced.
        if (duringRead)
            duringRead();
        return frames;
    }
    int64_t readFramesFloat(float* const*, int64_t frames, int64_t) override
    {
        const StreamRead access(*this);
        floatReads += frames;
        position = std::min(position + frames, getFrameCount());
        return frames;
    }
    // Exposes the file position for the test.
    int64_t filePosition() { return tell(); }

protected:
    int64_t getStreamPosition() override { return position; }
    // The frame is relative to the play range, so the byte offset adds rangeStart: frame 250 in a
    // range from 1000 lands on byte 1250 x 4 = 5000.
    void seekStream(int64_t frame) override
    {
        ++streamSeeks;
        position = frame;
        endOfStream = false;
        // The file's own positioning stays reachable beside the frame seek.
        CBinaryFile64::seek((rangeStart + position) * 4, 0);
    }
    bool isStreamEndOfData() override { return endOfStream; }
};

// A DSD reader of 1000 one-bit frames with no file behind it. It does not define getBitsPerSample
// or readInt32, so what the tests see there comes from its bases.
class RawDsdReader : public CDsdFileReadBase
{
public:
    int64_t rawReads = 0;
    int64_t floatReads = 0;
    AudioFileOpenResult open(const std::wstring&) override { return kOpenNotThisFormat; }
    void close() override {}
    const char* getFormatName() override { return "RAWDSD"; }
    uint32_t getSampleRate() override { return 2822400; }
    uint32_t getChannelCount() override { return 2; }
    int64_t getFrameCount() override { return 1000; }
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

protected:
    int64_t getStreamPosition() override { return 0; }
    void seekStream(int64_t) override {}
};

// Writes 4 bytes for each frame, so 0 frames makes an empty file. The name is fixed: a second call
// in the same directory replaces the first file.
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
    // The reader defines no end of its own, so this comes from the base: 1000 + 4000 = 5000.
    EXPECT_EQ(r.getPlayRangeEnd(), 5000);
    r.seek(250);
    EXPECT_EQ(r.getAbsolutePosition(), 1250);
    // The stream moves when it is next read.
    int32_t* planes[2] = {nullptr, nullptr};
    // Asking for 0 frames is enough to apply the waiting seek and adds nothing to the position.
    r.readFramesRaw(planes, 0, 0);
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
    // The seek to 300 is forgotten, while the range 1000 to 5000 is set again after the open.
    EXPECT_EQ(r.getPosition(), 0);
}

TEST(CAudioFileReadBase, ReopenReportsAFailedOpen)
{
    testsupport::TempDir dir;
    const auto path = makeRawFile(dir, 100);
    RawPcmReader r;
    ASSERT_EQ(r.open(path.wstring()), kOpenOk);
    // With the name gone, the open inside reopen() fails. That also empties the stored path, which
    // is why the second reopen() has nothing to work with.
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
    // The unusable date is replaced by the blank mask without its trailing spaces: ten characters
    // shrink to eight, and the result still counts as valid.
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
    // Filled with 0xEE so the zeros checked below prove that readArtwork cleared the buffer
    // although it returned 0 bytes.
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
    // The count is in bits: 32 bits fill exactly the 4 bytes of d, and the return of 0 says that
    // no real data was delivered.
    EXPECT_EQ(view.readDsd(dp, 32, 0), 0);
    EXPECT_EQ(d[3], 0x96);
}

TEST(CDsdFileReadBase, OneBitAndViewReads)
{
    RawDsdReader r;
    CAudioPlayerInput& view = r;
    EXPECT_EQ(view.getBitsPerSample(), 1u);
    // 2822400 frames per second x 1 bit x 2 channels = 5644800.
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

TEST(CAudioFileReadBase, SeekIsReportedAtOnceAndAppliedByTheNextRead)
{
    testsupport::TempDir dir;
    RawPcmReader r;
    ASSERT_EQ(r.open(makeRawFile(dir, 10000).wstring()), kOpenOk);
    int32_t* planes[2] = {nullptr, nullptr};
    r.readFramesRaw(planes, 100, 0);
    EXPECT_EQ(r.getPosition(), 100);
    EXPECT_EQ(r.seek(5000), 5000);
    EXPECT_EQ(r.getPosition(), 5000);
    EXPECT_EQ(r.getRemainingFrames(), 5000);
    EXPECT_EQ(r.streamSeeks, 0); // the stream has not moved yet
    // The reader's own position is still where the last read ended, while getPosition() already
    // answers with the target of the seek.
    EXPECT_EQ(r.position, 100);
    r.readFramesRaw(planes, 10, 0);
    EXPECT_EQ(r.streamSeeks, 1);
    EXPECT_EQ(r.getPosition(), 5010);

    // Clamped to the play range; of several seeks only the last moves the stream.
    EXPECT_EQ(r.seek(-5), 0);
    EXPECT_EQ(r.seek(20000), 10000);
    EXPECT_EQ(r.seek(7), 7);
    EXPECT_EQ(r.seek(9), 9);
    r.readFramesFloat(nullptr, 1, 0);
    // Four seeks since the last read cost one stream move, to frame 9; reading one frame then
    // gives 10.
    EXPECT_EQ(r.streamSeeks, 2);
    EXPECT_EQ(r.getPosition(), 10);
    // At 1000 frames per second, 2.5 seconds is frame 2500.
    EXPECT_DOUBLE_EQ(r.seekSeconds(2.5), 2.5);
    EXPECT_EQ(r.getPosition(), 2500);
}

TEST(CAudioFileReadBase, ASeekAskedForDuringAReadStaysThePositionReported)
{
    testsupport::TempDir dir;
    RawPcmReader r;
    ASSERT_EQ(r.open(makeRawFile(dir, 10000).wstring()), kOpenOk);
    r.duringRead = [&r] {
        r.duringRead = nullptr;
        r.seek(3000);
    };
    int32_t* planes[2] = {nullptr, nullptr};
    r.readFramesRaw(planes, 100, 0);
    EXPECT_EQ(r.position, 100);
    EXPECT_EQ(r.getPosition(), 3000); // not the 100 the read reached
    r.readFramesRaw(planes, 5, 0);
    // The second read first moves to 3000 and then advances by 5.
    EXPECT_EQ(r.getPosition(), 3005);
}

TEST(CAudioFileReadBase, EndOfDataIsPublishedByReadsAndClearedBySeeks)
{
    testsupport::TempDir dir;
    RawPcmReader r;
    ASSERT_EQ(r.open(makeRawFile(dir, 1000).wstring()), kOpenOk);
    // The flag is raised inside the read, so the end of that read is what makes it visible to
    // isEndOfData().
    r.duringRead = [&r] { r.endOfStream = true; };
    int32_t* planes[2] = {nullptr, nullptr};
    EXPECT_FALSE(r.isEndOfData());
    r.readFramesRaw(planes, 10, 0);
    EXPECT_TRUE(r.isEndOfData());
    r.seek(0);
    EXPECT_FALSE(r.isEndOfData()); // at once, before the stream moves
    // Without this the next read would raise the flag again, hiding that moving the stream had
    // cleared it.
    r.duringRead = nullptr;
    r.readFramesRaw(planes, 10, 0);
    EXPECT_FALSE(r.isEndOfData());
}

TEST(CAudioFileReadBase, OpenCloseAndPlayRangeDropAWaitingSeek)
{
    testsupport::TempDir dir;
    const auto path = makeRawFile(dir, 10000);
    RawPcmReader r;
    ASSERT_EQ(r.open(path.wstring()), kOpenOk);
    int32_t* planes[2] = {nullptr, nullptr};
    r.seek(400);
    ASSERT_TRUE(r.setPlayRange(1000, 5000));
    // Had the seek to 400 survived the new range, the read below would move the stream and end at
    // 410 instead of 10.
    EXPECT_EQ(r.getPosition(), 0);
    r.readFramesRaw(planes, 10, 0);
    EXPECT_EQ(r.streamSeeks, 0);
    EXPECT_EQ(r.getPosition(), 10);
    r.seek(20);
    r.close();
    EXPECT_EQ(r.getPosition(), 0);
    ASSERT_EQ(r.open(path.wstring()), kOpenOk);
    r.readFramesRaw(planes, 3, 0);
    EXPECT_EQ(r.streamSeeks, 0);
    // A seek to 20 left over from before close() would have made this 23.
    EXPECT_EQ(r.getPosition(), 3);
}

TEST(CDsdFileReadBase, SeeksLandOnTheByteHoldingTheFrame)
{
    RawDsdReader r;
    // A byte holds eight one-bit frames, so a target is rounded down to a multiple of 8: 13
    // becomes 8 and 999 becomes 992. Limits apply too: 5000 becomes 1000, which is already such a
    // multiple, and -1 becomes 0.
    EXPECT_EQ(r.seek(13), 8);
    EXPECT_EQ(r.getPosition(), 8);
    EXPECT_EQ(r.seek(999), 992);
    EXPECT_EQ(r.seek(5000), 1000);
    EXPECT_EQ(r.seek(-1), 0);
}

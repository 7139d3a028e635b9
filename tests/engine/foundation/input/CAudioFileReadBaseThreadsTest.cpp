// The seek of a file reader from another thread while a read is in progress: it returns at once, is reported
// as the position, and the next read applies it.
#include "engine/foundation/input/CPcmFileReadBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// A reader whose read waits inside the stream lock until it is told to finish.
class BlockingReader : public CPcmFileReadBase
{
public:
    std::atomic<bool> inRead{false};
    std::atomic<bool> release{false};
    int64_t position = 0;
    int64_t appliedSeek = -1;

    AudioFileOpenResult open(const std::wstring&) override { return kOpenNotThisFormat; }
    void close() override {}
    const char* getFormatName() override { return "BLOCK"; }
    uint32_t getSampleRate() override { return 1000; }
    uint32_t getBitsPerSample() override { return 16; }
    uint32_t getChannelCount() override { return 1; }
    int64_t getFrameCount() override { return 100000; }
    bool setPlayRange(int64_t, int64_t) override { return true; }
    int64_t getPlayRangeStart() override { return 0; }
    int64_t readFramesRaw(int32_t* const*, int64_t frames, int64_t) override
    {
        const StreamRead access(*this);
        inRead = true;
        const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release && std::chrono::steady_clock::now() < give)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        position += frames;
        return frames;
    }
    int64_t readFramesFloat(float* const*, int64_t frames, int64_t) override { return frames; }

protected:
    int64_t getStreamPosition() override { return position; }
    void seekStream(int64_t frame) override
    {
        appliedSeek = frame;
        position = frame;
    }
};

} // namespace

TEST(CAudioFileReadBaseThreads, SeekDuringAReadReturnsAtOnceAndTheNextReadAppliesIt)
{
    BlockingReader r;
    std::thread reading([&r] {
        int32_t* planes[1] = {nullptr};
        r.readFramesRaw(planes, 50, 0);
    });
    while (!r.inRead)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The reading thread holds the stream lock: the seek must still return.
    EXPECT_EQ(r.seek(7000), 7000);
    EXPECT_EQ(r.getPosition(), 7000);
    r.release = true;
    reading.join();
    EXPECT_EQ(r.getPosition(), 7000); // the read that ended did not overwrite the newer seek
    EXPECT_EQ(r.appliedSeek, -1);
    int32_t* planes[1] = {nullptr};
    r.readFramesRaw(planes, 5, 0);
    EXPECT_EQ(r.appliedSeek, 7000);
    EXPECT_EQ(r.getPosition(), 7005);
}

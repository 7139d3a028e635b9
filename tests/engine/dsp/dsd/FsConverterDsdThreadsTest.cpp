// The direct converter's gain listener is called from the thread that changes the gain while the player's thread
// converts: every block must come out whole from one path. CI runs this suite under ThreadSanitizer.
#include "engine/dsp/dsd/CFsConverterDsdDirect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

TEST(FsConverterDsdThreads, GainChangesNeverSplitABlock)
{
    CFsConverterDsdDirect conv(2, true);
    const size_t bytes = 256;
    std::vector<uint8_t> a(bytes), b(bytes);
    uint32_t seed = 3;
    for (size_t i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        a[i] = static_cast<uint8_t>(seed >> 24);
        b[i] = static_cast<uint8_t>(seed >> 16);
    }
    const uint8_t* in[2] = {a.data(), b.data()};
    std::vector<float> oa(bytes * 8), ob(bytes * 8);
    float* out[2] = {oa.data(), ob.data()};

    std::atomic<bool> stop{false};
    std::thread gain([&] {
        int i = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            conv.onGainChanged((i++ % 2) != 0 ? 1.5f : -1.0f);
            (void)conv.getDelay();
            std::this_thread::yield();
        }
    });
    size_t plainBlocks = 0, filteredBlocks = 0, mixed = 0;
    for (int block = 0; block < 4000; ++block) {
        ASSERT_EQ(conv.process(in, out, bytes * 8), bytes * 8);
        size_t exact = 0;
        for (size_t i = 0; i < bytes * 8; ++i)
            exact += std::fabs(oa[i]) == 1.0f;
        if (conv.isFiltering()) {
            ++filteredBlocks;
            mixed += exact > bytes; // a filtered block has only a few exact +-1 values by chance
        } else {
            ++plainBlocks;
            mixed += exact != bytes * 8;
        }
    }
    stop = true;
    gain.join();
    EXPECT_EQ(mixed, 0u);
    EXPECT_GT(plainBlocks + filteredBlocks, 0u);
}

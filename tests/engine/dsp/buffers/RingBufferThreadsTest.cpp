// One producer and one consumer thread move data through a ring in blocks of varying sizes; every element must
// arrive once, in order. CI runs this suite under ThreadSanitizer.
#include "buffers/CRingBufferDsd.h"
#include "buffers/CRingBufferPcm.h"
#include "buffers/CRingBufferUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{

// Small deterministic generator for block sizes (each thread has its own).
struct Lcg {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

constexpr uint32_t kChannels = 2;

// Bits of element i of channel ch.
uint32_t pattern(uint32_t ch, uint64_t i)
{
    return static_cast<uint32_t>(i * 2654435761u) ^ (ch << 29);
}

} // namespace

TEST(RingBufferThreads, PcmMillionBlocksArriveInOrder)
{
    constexpr uint64_t kBlocks = 1000000;
    constexpr uint32_t kMaxBlock = 8; // producer blocks of 1 to 8 samples
    constexpr uint32_t kMaxRead = 48; // consumer reads of 1 to 48 (mostly short of what is there, sometimes more)
    CRingBufferPcm ring(1u << 14, kChannels);

    std::atomic<bool> producerDone{false};
    uint64_t totalWritten = 0;
    std::thread producer([&] {
        Lcg lcg{1};
        std::vector<float> planes[kChannels];
        for (auto& p : planes)
            p.resize(kMaxBlock);
        const float* src[kChannels] = {planes[0].data(), planes[1].data()};
        uint64_t next = 0;
        for (uint64_t block = 0; block < kBlocks; ++block) {
            const uint32_t n = 1 + lcg.next() % kMaxBlock;
            for (uint32_t ch = 0; ch < kChannels; ++ch)
                for (uint32_t i = 0; i < n; ++i)
                    planes[ch][i] = std::bit_cast<float>(pattern(ch, next + i));
            uint64_t done = 0;
            while (done < n) {
                const float* part[kChannels] = {src[0] + done, src[1] + done};
                const uint64_t w = ring.write(part, n - done);
                done += w;
                if (w == 0)
                    std::this_thread::yield();
            }
            next += n;
        }
        totalWritten = next;
        producerDone.store(true, std::memory_order_release);
    });

    Lcg lcg{7};
    std::vector<float> planes[kChannels];
    for (auto& p : planes)
        p.resize(kMaxRead);
    float* dst[kChannels] = {planes[0].data(), planes[1].data()};
    uint64_t received = 0;
    uint64_t errors = 0;
    for (;;) {
        const bool finished = producerDone.load(std::memory_order_acquire);
        const uint32_t n = 1 + lcg.next() % kMaxRead;
        const uint64_t got = ring.read(dst, n);
        for (uint32_t ch = 0; ch < kChannels; ++ch) {
            for (uint64_t i = 0; i < got; ++i)
                errors += std::bit_cast<uint32_t>(planes[ch][i]) != pattern(ch, received + i);
            for (uint64_t i = got; i < n; ++i)
                errors += planes[ch][i] != 0.0f;
        }
        received += got;
        if (got == 0) {
            if (finished)
                break;
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(received, totalWritten);
    EXPECT_GT(totalWritten, kBlocks);
    EXPECT_EQ(ring.getReadableSamples(), 0u);
}

// The DSD byte ring and the unit ring share one core; run each through a shorter stress.
TEST(RingBufferThreads, DsdAndUnitBlocksArriveInOrder)
{
    constexpr uint64_t kBlocks = 100000;
    constexpr uint32_t kMaxBlock = 40;

    {
        CRingBufferDsd ring(1u << 12, kChannels);
        uint64_t totalWritten = 0;
        std::atomic<bool> producerDone{false};
        std::thread producer([&] {
            Lcg lcg{3};
            std::vector<uint8_t> planes[kChannels];
            for (auto& p : planes)
                p.resize(kMaxBlock);
            uint64_t next = 0;
            for (uint64_t block = 0; block < kBlocks; ++block) {
                const uint32_t n = 1 + lcg.next() % kMaxBlock;
                for (uint32_t ch = 0; ch < kChannels; ++ch)
                    for (uint32_t i = 0; i < n; ++i)
                        planes[ch][i] = static_cast<uint8_t>(pattern(ch, next + i) >> 11);
                uint64_t done = 0;
                while (done < n) {
                    const uint8_t* part[kChannels] = {planes[0].data() + done, planes[1].data() + done};
                    const uint64_t w = ring.write(part, n - done);
                    done += w;
                    if (w == 0)
                        std::this_thread::yield();
                }
                next += n;
            }
            totalWritten = next;
            producerDone.store(true, std::memory_order_release);
        });
        Lcg lcg{5};
        std::vector<uint8_t> planes[kChannels];
        for (auto& p : planes)
            p.resize(kMaxBlock);
        uint8_t* dst[kChannels] = {planes[0].data(), planes[1].data()};
        uint64_t received = 0, errors = 0;
        for (;;) {
            const bool finished = producerDone.load(std::memory_order_acquire);
            const uint32_t n = 1 + lcg.next() % kMaxBlock;
            const uint64_t got = ring.read(dst, n);
            for (uint32_t ch = 0; ch < kChannels; ++ch) {
                for (uint64_t i = 0; i < got; ++i)
                    errors += planes[ch][i] != static_cast<uint8_t>(pattern(ch, received + i) >> 11);
                for (uint64_t i = got; i < n; ++i)
                    errors += planes[ch][i] != 0x96;
            }
            received += got;
            if (got == 0) {
                if (finished)
                    break;
                std::this_thread::yield();
            }
        }
        producer.join();
        EXPECT_EQ(errors, 0u);
        EXPECT_EQ(received, totalWritten);
    }
    {
        CRingBufferUnit ring(1u << 14, kChannels);
        uint64_t totalWritten = 0;
        std::atomic<bool> producerDone{false};
        std::thread producer([&] {
            Lcg lcg{11};
            std::vector<uint32_t> planes[kChannels];
            for (auto& p : planes)
                p.resize(kMaxBlock);
            uint64_t next = 0;
            for (uint64_t block = 0; block < kBlocks; ++block) {
                const uint32_t n = 1 + lcg.next() % kMaxBlock;
                for (uint32_t ch = 0; ch < kChannels; ++ch)
                    for (uint32_t i = 0; i < n; ++i)
                        planes[ch][i] = pattern(ch, next + i);
                uint64_t done = 0;
                while (done < n) {
                    const void* part[kChannels] = {planes[0].data() + done, planes[1].data() + done};
                    const uint64_t w = ring.writeUnits(part, n - done);
                    done += w;
                    if (w == 0)
                        std::this_thread::yield();
                }
                next += n;
            }
            totalWritten = next;
            producerDone.store(true, std::memory_order_release);
        });
        Lcg lcg{13};
        std::vector<uint32_t> planes[kChannels];
        for (auto& p : planes)
            p.resize(kMaxBlock);
        void* dst[kChannels] = {planes[0].data(), planes[1].data()};
        uint64_t received = 0, errors = 0;
        for (;;) {
            const bool finished = producerDone.load(std::memory_order_acquire);
            const uint32_t n = 1 + lcg.next() % kMaxBlock;
            const uint64_t got = ring.readUnits(dst, n);
            for (uint32_t ch = 0; ch < kChannels; ++ch) {
                for (uint64_t i = 0; i < got; ++i)
                    errors += planes[ch][i] != pattern(ch, received + i);
                for (uint64_t i = got; i < n; ++i)
                    errors += planes[ch][i] != 0u;
            }
            received += got;
            if (got == 0) {
                if (finished)
                    break;
                std::this_thread::yield();
            }
        }
        producer.join();
        EXPECT_EQ(errors, 0u);
        EXPECT_EQ(received, totalWritten);
    }
}

// The consumer may flush while the producer writes: what it reads afterwards is still a run of the producer's
// sequence, in order, with no stale or torn elements.
TEST(RingBufferThreads, ConsumerFlushKeepsLaterDataInOrder)
{
    constexpr uint64_t kBlocks = 20000;
    CRingBufferPcm ring(256, 1);
    std::atomic<bool> producerDone{false};
    std::thread producer([&] {
        float block[16];
        uint64_t next = 1;
        for (uint64_t b = 0; b < kBlocks; ++b) {
            for (int i = 0; i < 16; ++i)
                block[i] = std::bit_cast<float>(static_cast<uint32_t>(next + i));
            uint64_t done = 0;
            while (done < 16) {
                const float* part[1] = {block + done};
                const uint64_t w = ring.write(part, 16 - done);
                done += w;
                if (w == 0)
                    std::this_thread::yield();
            }
            next += 16;
        }
        producerDone.store(true, std::memory_order_release);
    });
    float out[20];
    float* dst[1] = {out};
    uint32_t last = 0;
    uint64_t errors = 0, reads = 0;
    for (;;) {
        const bool finished = producerDone.load(std::memory_order_acquire);
        if (++reads % 7 == 0)
            ring.flush();
        const uint64_t got = ring.read(dst, 20);
        for (uint64_t i = 0; i < got; ++i) {
            const uint32_t v = std::bit_cast<uint32_t>(out[i]);
            errors += v <= last; // strictly increasing: no element twice, none from before a flush
            last = v;
        }
        if (got == 0) {
            if (finished)
                break;
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_EQ(errors, 0u);
    EXPECT_GT(last, 0u);
}

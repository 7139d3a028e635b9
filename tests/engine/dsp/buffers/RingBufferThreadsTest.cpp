// One producer and one consumer thread move data through a ring in blocks of varying sizes; every element must
// arrive once, in order. CI runs this suite under ThreadSanitizer.
#include "engine/dsp/buffers/CRingBufferDsd.h"
#include "engine/dsp/buffers/CRingBufferPcm.h"
#include "engine/dsp/buffers/CRingBufferUnit.h"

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

bool sameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
bool sameBits(uint8_t a, uint8_t b)
{
    return a == b;
}
bool sameBits(uint32_t a, uint32_t b)
{
    return a == b;
}

struct StressCounts {
    uint64_t errors = 0;
    uint64_t received = 0;
    uint64_t totalWritten = 0;
};

// A producer thread writes `blocks` blocks of 1 to maxBlock elements, element i of channel ch being
// encode(ch, i); this thread reads runs of 1 to maxRead elements until the producer is done and the ring is empty.
// Counts the elements that differ from the sequence and the padding after a short read that differs from `pad`.
template <class T, class Encode, class Write, class Read>
StressCounts runStress(uint64_t blocks, uint32_t maxBlock, uint32_t maxRead, Lcg producerLcg, Lcg consumerLcg,
                       Encode encode, T pad, Write write, Read read)
{
    StressCounts counts;
    std::atomic<bool> producerDone{false};
    std::thread producer([&] {
        Lcg lcg = producerLcg;
        std::vector<T> planes[kChannels];
        for (auto& p : planes)
            p.resize(maxBlock);
        uint64_t next = 0;
        for (uint64_t block = 0; block < blocks; ++block) {
            const uint32_t n = 1 + lcg.next() % maxBlock;
            for (uint32_t ch = 0; ch < kChannels; ++ch)
                for (uint32_t i = 0; i < n; ++i)
                    planes[ch][i] = encode(ch, next + i);
            uint64_t done = 0;
            while (done < n) {
                const T* part[kChannels] = {planes[0].data() + done, planes[1].data() + done};
                const uint64_t w = write(part, n - done);
                done += w;
                if (w == 0)
                    std::this_thread::yield();
            }
            next += n;
        }
        counts.totalWritten = next;
        producerDone.store(true, std::memory_order_release);
    });

    Lcg lcg = consumerLcg;
    std::vector<T> planes[kChannels];
    for (auto& p : planes)
        p.resize(maxRead);
    T* dst[kChannels] = {planes[0].data(), planes[1].data()};
    for (;;) {
        const bool finished = producerDone.load(std::memory_order_acquire);
        const uint32_t n = 1 + lcg.next() % maxRead;
        const uint64_t got = read(dst, n);
        for (uint32_t ch = 0; ch < kChannels; ++ch) {
            for (uint64_t i = 0; i < got; ++i)
                counts.errors += !sameBits(planes[ch][i], encode(ch, counts.received + i));
            for (uint64_t i = got; i < n; ++i)
                counts.errors += planes[ch][i] != pad;
        }
        counts.received += got;
        if (got == 0) {
            if (finished)
                break;
            std::this_thread::yield();
        }
    }
    producer.join();
    return counts;
}

} // namespace

TEST(RingBufferThreads, PcmMillionBlocksArriveInOrder)
{
    constexpr uint64_t kBlocks = 1000000;
    constexpr uint32_t kMaxBlock = 8; // producer blocks of 1 to 8 samples
    constexpr uint32_t kMaxRead = 48; // consumer reads of 1 to 48 (mostly short of what is there, sometimes more)
    CRingBufferPcm ring(1u << 14, kChannels);
    const StressCounts c = runStress<float>(
        kBlocks, kMaxBlock, kMaxRead, Lcg{1}, Lcg{7},
        [](uint32_t ch, uint64_t i) { return std::bit_cast<float>(pattern(ch, i)); }, 0.0f,
        [&](const float* const* src, uint64_t n) { return ring.write(src, n); },
        [&](float* const* dst, uint64_t n) { return ring.read(dst, n); });
    EXPECT_EQ(c.errors, 0u);
    EXPECT_EQ(c.received, c.totalWritten);
    EXPECT_GT(c.totalWritten, kBlocks);
    EXPECT_EQ(ring.getReadableSamples(), 0u);
}

// The DSD byte ring and the unit ring share one core; run each through a shorter stress.
TEST(RingBufferThreads, DsdAndUnitBlocksArriveInOrder)
{
    constexpr uint64_t kBlocks = 100000;
    constexpr uint32_t kMaxBlock = 40;

    {
        CRingBufferDsd ring(1u << 12, kChannels);
        const StressCounts c = runStress<uint8_t>(
            kBlocks, kMaxBlock, kMaxBlock, Lcg{3}, Lcg{5},
            [](uint32_t ch, uint64_t i) { return static_cast<uint8_t>(pattern(ch, i) >> 11); }, uint8_t{0x96},
            [&](const uint8_t* const* src, uint64_t n) { return ring.write(src, n); },
            [&](uint8_t* const* dst, uint64_t n) { return ring.read(dst, n); });
        EXPECT_EQ(c.errors, 0u);
        EXPECT_EQ(c.received, c.totalWritten);
    }
    {
        CRingBufferUnit ring(1u << 14, kChannels);
        const StressCounts c = runStress<uint32_t>(
            kBlocks, kMaxBlock, kMaxBlock, Lcg{11}, Lcg{13}, pattern, 0u,
            [&](const uint32_t* const* src, uint64_t n) {
                const void* part[kChannels] = {src[0], src[1]};
                return ring.writeUnits(part, n);
            },
            [&](uint32_t* const* dst, uint64_t n) {
                void* part[kChannels] = {dst[0], dst[1]};
                return ring.readUnits(part, n);
            });
        EXPECT_EQ(c.errors, 0u);
        EXPECT_EQ(c.received, c.totalWritten);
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

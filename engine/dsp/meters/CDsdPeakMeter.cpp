#include "engine/dsp/meters/CDsdPeakMeter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// Sum of a byte's bits taken as +1/-1, for every byte value. A table: without a popcount instruction in the
// baseline instruction set, std::popcount becomes a library call per byte.
struct BitSumTable {
    int8_t value[256];
    constexpr BitSumTable() : value()
    {
        for (int x = 0; x < 256; ++x)
            value[x] = static_cast<int8_t>(2 * std::popcount(static_cast<unsigned>(x)) - 8);
    }
};
constexpr BitSumTable kBitSum;
} // namespace

uint64_t CDsdPeakMeter::ringSizeForRate(uint64_t dsdRate)
{
    constexpr uint64_t baseBytes = 65536;
    constexpr uint64_t baseRate = 2822400;
    if (dsdRate <= baseRate)
        return baseBytes;
    const uint64_t wanted = (baseBytes * (dsdRate / 100) + baseRate / 100 - 1) / (baseRate / 100);
    uint64_t size = baseBytes;
    while (size < wanted && size < (uint64_t{1} << 34))
        size <<= 1;
    return size;
}

CDsdPeakMeter::CDsdPeakMeter(uint64_t ringBytes) : CDsdToPeakValueBase(ringBytes) {}

void CDsdPeakMeter::reset()
{
    std::lock_guard<std::mutex> guard(mutex);
    std::memset(params->ring.get(), 0x96, kWindowBytes);
    position = kWindowBytes;
    peakPosition = kWindowBytes - 1;
    peak = -1.0f;
    sum = 0.0f;
}

void CDsdPeakMeter::clearRing()
{
    reset();
}

void CDsdPeakMeter::clearPeak()
{
    std::lock_guard<std::mutex> guard(mutex);
    // Only the window that the next read or the detector can reach before new data arrives: the 48 bytes ending at
    // position 0 (the end of the ring and its first byte). The rest is overwritten before it is read again.
    uint8_t* ring = params->ring.get();
    std::memset(ring + (ringSize - (kWindowBytes - 1)), 0x96, kWindowBytes - 1);
    ring[0] = 0x96;
    position = 0;
    peakPosition = 0;
    peak = -1.0f;
    sum = 0.0f;
}

void CDsdPeakMeter::processDsd(const uint8_t* bytes, uint64_t bits)
{
    if (isSuspended() || bits < 8 || bytes == nullptr)
        return;
    std::unique_lock<std::mutex> guard(mutex, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    uint8_t* ring = params->ring.get();
    const uint64_t mask = params->mask;
    const uint64_t count = bits / 8;
    // The moving sum is a small integer (at most 48 in magnitude), so integer arithmetic gives exactly the
    // values the float sum held. Each piece of the block is copied into the ring before the detector walks it; a
    // piece is short enough that the copy never overwrites a byte the detector (delay + 6 bytes behind) still reads.
    const uint64_t delay = static_cast<uint64_t>(detectorDelay);
    const uint64_t ringBytes = mask + 1;
    const uint64_t piece = ringBytes > delay + 6 ? ringBytes - delay - 6 : 1;
    int isum = static_cast<int>(sum);
    int ipeak = peak < 0.0f ? -1 : static_cast<int>(peak);
    uint64_t peakAt = peakPosition;
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min(piece, count - done);
        // Copy the piece into the ring in at most two runs.
        const uint64_t at = position & mask;
        const uint64_t first = std::min(n, mask + 1 - at);
        std::memcpy(ring + at, bytes + done, first);
        std::memcpy(ring, bytes + done + first, n - first);
        for (uint64_t i = 0; i < n; ++i) {
            const uint64_t m = position - delay;
            isum += kBitSum.value[ring[m & mask]] - kBitSum.value[ring[(m - 6) & mask]];
            const int level = isum < 0 ? -isum : isum;
            if (level > ipeak) {
                ipeak = level;
                peakAt = position;
            }
            ++position;
        }
        done += n;
    }
    sum = static_cast<float>(isum);
    peak = ipeak < 0 ? -1.0f : static_cast<float>(ipeak);
    peakPosition = peakAt;
}

float CDsdPeakMeter::getPeakDb()
{
    if (isSuspended())
        return kSilentDb;
    // Copy the window under the lock and filter it outside, so the audio thread is kept out only for the copy.
    uint8_t window[kWindowBytes];
    {
        std::lock_guard<std::mutex> guard(mutex);
        const uint8_t* ring = params->ring.get();
        const uint64_t mask = params->mask;
        for (int i = 0; i < kWindowBytes; ++i)
            window[i] =
                ring[(peakPosition - static_cast<uint64_t>(kWindowBytes - 1) + static_cast<uint64_t>(i)) & mask];
        peak = -1.0f;
    }
    const float value = computeWindowValue(window);
    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude > 0.0)
        return static_cast<float>(20.0 * std::log10(magnitude));
    return kSilentDb;
}

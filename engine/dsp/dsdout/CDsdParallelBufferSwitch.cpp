#include "engine/dsp/dsdout/CDsdParallelBufferSwitch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint64_t kMask = CDsdParallelBufferSwitch::kRingSize - 1;
}

CDsdParallelBufferSwitch::CDsdParallelBufferSwitch()
    : state(kIdle), countdown(0), writeIndex(0), readIndex(0), currentSource(0),
      storage(new uint8_t[2 * kRingSize]), rings{storage.get(), storage.get() + kRingSize},
      levelScratch(new int32_t[kLookAhead + 1]), sumScratch(new int64_t[kLookAhead * 8 + 1])
{
    reset();
}

CDsdParallelBufferSwitch::~CDsdParallelBufferSwitch() = default;

void CDsdParallelBufferSwitch::reset()
{
    std::memset(storage.get(), 0x96, 2 * kRingSize);
    writeIndex = 0;
    readIndex = kRingSize - kLookAhead;
    state = kIdle;
    countdown = 0;
}

void CDsdParallelBufferSwitch::select(int64_t source, int64_t bits)
{
    if (source < 0 || source > 1)
        return;
    if (bits < 8 || source == currentSource) {
        currentSource = source;
        countdown = 0;
        state = kIdle;
    } else {
        countdown = bits / 8;
        state = kCountdownFixed;
    }
}

void CDsdParallelBufferSwitch::selectAtBestPoint(int64_t source, int64_t bits)
{
    if (source < 0 || source > 1)
        return;
    if (source == currentSource) {
        countdown = 0;
        state = kIdle;
        return;
    }
    countdown = bits / 8;
    state = kCountdownToSearch;
    if (bits < 8) {
        countdown = findSwitchPoint();
        state = kCountdownToFound;
        if (countdown == 0)
            toggle();
    }
}

void CDsdParallelBufferSwitch::requestSwitch(int64_t source)
{
    if ((source == 0 || source == 1) && source != currentSource && state == kIdle) {
        countdown = 0;
        state = kSwitchRequested;
    }
}

int64_t CDsdParallelBufferSwitch::getFill() const
{
    return static_cast<int64_t>((writeIndex - readIndex) & kMask);
}

int64_t CDsdParallelBufferSwitch::getReadable() const
{
    return static_cast<int64_t>((writeIndex - readIndex - kLookAhead) & kMask);
}

int64_t CDsdParallelBufferSwitch::getWritableBytes() const
{
    const auto toEnd = static_cast<int64_t>(kRingSize - writeIndex);
    const auto free = static_cast<int64_t>((readIndex - writeIndex - 1) & kMask);
    return std::min(toEnd, free);
}

uint8_t* CDsdParallelBufferSwitch::getWritePointer(int64_t source)
{
    if (source < 0 || source > 1)
        return nullptr;
    return rings[source] + writeIndex;
}

void CDsdParallelBufferSwitch::advanceWrite(int64_t bytes)
{
    if (bytes <= 0)
        return;
    writeIndex = (writeIndex + static_cast<uint64_t>(std::min(bytes, getWritableBytes()))) & kMask;
}

void CDsdParallelBufferSwitch::toggle()
{
    currentSource ^= 1;
    state = kIdle;
    countdown = 0;
}

int64_t CDsdParallelBufferSwitch::read(uint8_t* output, int64_t bits)
{
    if (bits < 8)
        return 0;
    const int64_t wanted = bits / 8;
    int64_t done = 0;
    while (done < wanted) {
        const int64_t readable = getReadable();
        if (readable <= 0)
            break;
        int64_t chunk = std::min({wanted - done, readable, static_cast<int64_t>(kRingSize - readIndex)});
        const bool counting = state >= kCountdownFixed && countdown > 0;
        if (counting && chunk >= countdown)
            chunk = countdown;
        std::memcpy(output + done, rings[currentSource] + readIndex, static_cast<size_t>(chunk));
        readIndex = (readIndex + static_cast<uint64_t>(chunk)) & kMask;
        done += chunk;
        if (counting) {
            countdown -= chunk;
            if (countdown == 0) {
                if (state == kCountdownToSearch) {
                    countdown = findSwitchPoint();
                    state = kCountdownToFound;
                    if (countdown > 0)
                        continue;
                }
                toggle();
            }
        }
    }
    return done * 8;
}

int64_t CDsdParallelBufferSwitch::findSwitchPoint()
{
    // In bit units, D(n) is the running sum of (current bit - other bit) over the window and F(n) the same for the
    // output. Once the output reads the other ring, F stops moving; the low-pass then sees F's last value against
    // the level F held before. Two modulations of one signal often differ by a running sum that alternates around
    // an odd level: a hard switch at any byte boundary leaves half a step. So over the first half of the window the
    // output takes the current stream's bits or, where they differ, the other's, so that F's deviation G = F - D
    // glides from 0 to the whole number nearest D's level less that level (first-order error feedback on G's
    // integral, G kept within a step of the glide). The switch falls on the first byte boundary after the glide
    // where F holds that whole number.
    const int64_t other = currentSource ^ 1;
    uint8_t* from = rings[currentSource];
    const uint8_t* to = rings[other];
    constexpr int64_t kBits = kLookAhead * 8;
    constexpr int64_t kGlide = kBits / 2;
    auto bitOf = [](const uint8_t* ring, uint64_t at, int64_t bit) {
        return static_cast<int32_t>((ring[at] >> bit) & 1u);
    };
    double endLevel = 0.0;
    int32_t d = 0;
    bool differ = false;
    for (int64_t i = 0; i < kLookAhead; ++i) {
        const uint64_t at = (readIndex + static_cast<uint64_t>(i)) & kMask;
        differ = differ || from[at] != to[at];
        for (int64_t bit = 7; bit >= 0; --bit) {
            if (i * 8 + (7 - bit) >= kBits - kGlide)
                endLevel += d;
            d += bitOf(from, at, bit) - bitOf(to, at, bit);
        }
    }
    if (!differ)
        return 0;
    endLevel /= static_cast<double>(kGlide);
    const auto target = static_cast<int32_t>(std::lround(endLevel));
    const double shift = target - endLevel;
    if (std::fabs(shift) < 0.25) {
        // D's level lies near a whole number: no glide; the byte boundary where D holds that number and agrees best
        // with its mean over the 256 bits around it.
        constexpr int64_t kHalf = 128;
        int32_t* levels = levelScratch.get();
        int64_t* sums = sumScratch.get();
        d = 0;
        sums[0] = 0;
        for (int64_t i = 0; i < kLookAhead; ++i) {
            const uint64_t at = (readIndex + static_cast<uint64_t>(i)) & kMask;
            levels[i] = d;
            for (int64_t bit = 7; bit >= 0; --bit) {
                const int64_t n = i * 8 + (7 - bit);
                sums[n + 1] = sums[n] + d;
                d += bitOf(from, at, bit) - bitOf(to, at, bit);
            }
        }
        levels[kLookAhead] = d;
        double best = 1e9;
        int64_t result = 0;
        for (int64_t i = kHalf / 8; i <= kLookAhead - kHalf / 8; ++i) {
            if (levels[i] != target)
                continue;
            const double mean = static_cast<double>(sums[i * 8 + kHalf] - sums[i * 8 - kHalf]) / (2.0 * kHalf);
            const double miss = std::fabs(mean - target);
            if (miss < best) {
                best = miss;
                result = i;
            }
        }
        if (best < 1e9)
            return result;
    }
    d = 0;
    int32_t g = 0;
    double integral = 0.0;
    for (int64_t i = 0; i < kLookAhead; ++i) {
        const uint64_t at = (readIndex + static_cast<uint64_t>(i)) & kMask;
        if (i * 8 >= kGlide && d + g == target)
            return i;
        uint8_t mixed = 0;
        for (int64_t bit = 7; bit >= 0; --bit) {
            const int64_t n = i * 8 + (7 - bit) + 1;
            const int32_t step = bitOf(from, at, bit) - bitOf(to, at, bit);
            d += step;
            bool skip = false;
            if (n <= kGlide) {
                const double aim = shift * static_cast<double>(n) / static_cast<double>(kGlide);
                if (step != 0) {
                    const double follow = g - aim;
                    const double deviate = g - step - aim;
                    if (std::fabs(follow) < 1.0 && std::fabs(deviate) < 1.0)
                        skip = std::fabs(integral + deviate) < std::fabs(integral + follow);
                    else
                        skip = std::fabs(deviate) < std::fabs(follow);
                }
                if (skip)
                    g -= step;
                integral += g - aim;
            } else if (step != 0) {
                // After the glide, the output moves only towards the whole number.
                const int32_t f = d - step + g;
                skip = !((f < target && step > 0) || (f > target && step < 0));
                if (skip)
                    g -= step;
            }
            mixed |= static_cast<uint8_t>((skip ? bitOf(to, at, bit) : bitOf(from, at, bit)) << bit);
        }
        from[at] = mixed;
    }
    return kLookAhead - 1;
}

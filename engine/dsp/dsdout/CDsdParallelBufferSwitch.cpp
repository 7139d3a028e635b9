#include "engine/dsp/dsdout/CDsdParallelBufferSwitch.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint64_t kMask = CDsdParallelBufferSwitch::kRingSize - 1;
}

CDsdParallelBufferSwitch::CDsdParallelBufferSwitch()
    : state(kIdle), countdown(0), writeIndex(0), readIndex(0), currentSource(0),
      storage(new uint8_t[2 * kRingSize]), rings{storage.get(), storage.get() + kRingSize}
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

int64_t CDsdParallelBufferSwitch::findSwitchPoint() const
{
    int64_t run = 0;
    int64_t longest = 0;
    int64_t result = 0;
    for (int64_t i = 0; i < kLookAhead; ++i) {
        const uint64_t at = (readIndex + static_cast<uint64_t>(i)) & kMask;
        const unsigned diff = rings[0][at] ^ rings[1][at];
        for (int bit = 7; bit >= 0; --bit) {
            if ((diff >> bit) & 1u) {
                run = 0;
            } else if (++run > longest) {
                longest = run;
                result = i;
            }
        }
    }
    return result;
}

/*
 * Converts DSD to floats at the same rate, either by plain expansion or through the low-pass.
 * Other threads talk to process through atomic flags alone: onGainChanged posts the filter request
 * and reset posts a reset request. process picks both up at the start of a block, and records the
 * path it took for isFiltering and for its own next call.
 */
#include "engine/dsp/dsd/CFsConverterDsdDirect.h"

#include "engine/dsp/fir/CDsdFilter.h"
#include "engine/dsp/fir/CFirLpfBase.h"
#include "engine/foundation/util/DsdHelpers.h"

#include <algorithm>

namespace
{
// Bits per filter call: keeps the stage's 32-bit counts far from overflow.
constexpr uint64_t kMaxBitsPerCall = uint64_t(1) << 24;
} // namespace

CFsConverterDsdDirect::CFsConverterDsdDirect(uint32_t channels_, bool highQuality)
    : CFsConverterDsdBase(channels_, highQuality),
      channels(static_cast<uint16_t>(std::min<uint32_t>(channels_, CFirLpfBase::kMaxChannels)))
{
}

CFsConverterDsdDirect::~CFsConverterDsdDirect() = default;

void CFsConverterDsdDirect::reset()
{
    resetRequested.store(true, std::memory_order_release);
}

int64_t CFsConverterDsdDirect::getDelay() const
{
    // This follows the request, while isFiltering follows the last block, so the two can disagree
    // between a gain change and the next process call.
    return filterRequested.load(std::memory_order_relaxed) ? dsdFilter->getDelay() : 0;
}

bool CFsConverterDsdDirect::isFiltering() const
{
    return filteringActive.load(std::memory_order_relaxed);
}

uint64_t CFsConverterDsdDirect::process(const uint8_t* const* dsd, float* const* output, uint64_t samples)
{
    const uint64_t bits = samples / 8 * 8;
    const bool filter = filterRequested.load(std::memory_order_acquire);
    const bool wasFiltering = filteringActive.load(std::memory_order_relaxed);
    // The exchange has to come first. Behind the other condition it would be skipped when
    // filtering starts, and the pending reset would then clear the history again one block later,
    // in the middle of the signal.
    if (resetRequested.exchange(false, std::memory_order_acquire) || (filter && !wasFiltering))
        dsdFilter->reset();
    if (filter) {
        const uint8_t* in[CFirLpfBase::kMaxChannels] = {};
        float* out[CFirLpfBase::kMaxChannels] = {};
        for (uint64_t done = 0; done < bits;) {
            // Both values are multiples of 8, so `done / 8` is an exact byte offset. One bit makes
            // one float, so `done` itself is the output offset.
            const uint64_t chunk = std::min(bits - done, kMaxBitsPerCall);
            for (uint16_t ch = 0; ch < channels; ++ch) {
                in[ch] = dsd[ch] + done / 8;
                out[ch] = output[ch] + done;
            }
            dsdFilter->processDsd(in, out, static_cast<int32_t>(chunk));
            done += chunk;
        }
        // The next call compares this with its request to detect that the filter is being switched
        // on.
        filteringActive.store(true, std::memory_order_relaxed);
    } else {
        expandDsdToFloat(dsd, output, bits / 8, channels, 0);
        filteringActive.store(false, std::memory_order_relaxed);
    }
    return bits;
}

void CFsConverterDsdDirect::onGainChanged(float totalGainDb)
{
    // Exactly 0 dB, and a NaN gain, leave the filter off.
    filterRequested.store(totalGainDb > 0.0f, std::memory_order_release);
}

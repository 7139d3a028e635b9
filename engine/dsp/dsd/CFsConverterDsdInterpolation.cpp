/*
 * Converts DSD bytes to floats at twice the rate: the low-pass reads the bits directly and writes
 * a scratch buffer, from which the oversampler fills the caller's planes. Filter histories carry
 * over from block to block, so the chunking leaves no seams, and reset clears both filters
 * together.
 */
#include "engine/dsp/dsd/CFsConverterDsdInterpolation.h"

#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/fir/CDsdFilter.h"
#include "engine/dsp/stages/COversamplingFilter.h"

#include <algorithm>

// The clamped `channels` is initialised before the buffer and the oversampler that use it, because
// it is declared first in the class.
CFsConverterDsdInterpolation::CFsConverterDsdInterpolation(uint32_t channels_, bool highQuality)
    : CFsConverterDsdBase(channels_, highQuality), channels(std::min<uint32_t>(channels_, CFirLpfBase::kMaxChannels)),
      floatBuffer(new CSimpleBufferPcm(kChunkSamples, channels)), oversampler(new COversamplingFilter(channels))
{
    oversampler->setAttenuation(60.0);
    oversampler->init(17, 2822400, 650000, 2, 0.0);
}

CFsConverterDsdInterpolation::~CFsConverterDsdInterpolation()
{
    delete oversampler;
    delete floatBuffer;
}

void CFsConverterDsdInterpolation::reset()
{
    oversampler->reset();
    dsdFilter->reset();
}

int64_t CFsConverterDsdInterpolation::getDelay() const
{
    // The two delays add without scaling: the low-pass works at the input rate, and the
    // oversampler's delay is taken in samples of its input, which is that same rate.
    return dsdFilter->getDelay() + oversampler->getDelay();
}

uint64_t CFsConverterDsdInterpolation::process(const uint8_t* const* dsd, float* const* output, uint64_t samples)
{
    // Whole bytes only: a tail of fewer than 8 bits would make no progress through the byte-wise expansion.
    const uint64_t total = samples / 8 * 8;
    const uint8_t* in[CFirLpfBase::kMaxChannels] = {};
    float* out[CFirLpfBase::kMaxChannels] = {};
    uint64_t done = 0;
    uint64_t produced = 0;
    while (done < total) {
        // Example: 10001 samples are cut to 10000 and run as 8192 and 1808, giving 16384 + 3616 =
        // 20000 floats.
        const uint64_t chunk = std::min(kChunkSamples, total - done);
        for (uint32_t ch = 0; ch < channels; ++ch) {
            in[ch] = dsd[ch] + done / 8;
            out[ch] = output[ch] + produced;
        }
        const int32_t m = dsdFilter->processDsd(in, floatBuffer->getChannelBuffers(), static_cast<int32_t>(chunk));
        // The output position advances by what the oversampler returns, not by the input count, so
        // each chunk lands right behind the previous one.
        produced += static_cast<uint64_t>(oversampler->process(floatBuffer->getChannelBuffers(), out, m));
        done += chunk;
    }
    return produced;
}

/*
 * Converts DSD bytes to floats at half the rate by passing blocks through two scratch buffers:
 * bits are expanded into the first, decimated into the second, and low-pass filtered from there
 * straight into the caller's planes. Both filters keep their histories between blocks and calls,
 * so consecutive process calls form one continuous stream until reset clears them.
 */
#include "engine/dsp/dsd/CFsConverterDsdDecimation.h"

#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/fir/CDsdFilter.h"
#include "engine/foundation/util/DsdHelpers.h"

#include <algorithm>

// The member `channels` is declared ahead of the buffers and the decimator, so they are built with
// the clamped count. Moving its declaration below them would hand them an uninitialised value.
CFsConverterDsdDecimation::CFsConverterDsdDecimation(uint32_t channels_, bool highQuality)
    : CFsConverterDsdBase(channels_, highQuality), channels(std::min<uint32_t>(channels_, CFirLpfBase::kMaxChannels)),
      floatBuffer(new CSimpleBufferPcm(kChunkSamples, channels)),
      decimatedBuffer(new CSimpleBufferPcm(kChunkSamples / 2, channels)), decimator(new CDecimationFilter(channels))
{
    decimator->setAttenuation(132.0);
    decimator->setupDecimation(17, 5644800, 1130000, 2, 0.0);
}

CFsConverterDsdDecimation::~CFsConverterDsdDecimation()
{
    delete decimator;
    delete decimatedBuffer;
    delete floatBuffer;
}

void CFsConverterDsdDecimation::reset()
{
    decimator->reset();
    dsdFilter->reset();
}

int64_t CFsConverterDsdDecimation::getDelay() const
{
    // The low-pass runs after the decimation, where one sample lasts two input samples, hence the
    // doubling.
    return decimator->getDelay() + 2 * dsdFilter->getDelay();
}

uint64_t CFsConverterDsdDecimation::process(const uint8_t* const* dsd, float* const* output, uint64_t samples)
{
    // Whole bytes only: a tail of fewer than 8 bits would make no progress through the byte-wise expansion.
    const uint64_t total = samples / 8 * 8;
    const uint8_t* in[CFirLpfBase::kMaxChannels] = {};
    float* out[CFirLpfBase::kMaxChannels] = {};
    uint64_t done = 0;
    uint64_t produced = 0;
    while (done < total) {
        // 8192 is a multiple of 8, so each chunk starts on a byte boundary. Example: 20003 samples
        // are cut to 20000 and run as 8192, 8192 and 3616, giving 4096 + 4096 + 1808 = 10000
        // floats.
        const uint64_t chunk = std::min(kChunkSamples, total - done);
        for (uint32_t ch = 0; ch < channels; ++ch) {
            in[ch] = dsd[ch] + done / 8;
            out[ch] = output[ch] + produced;
        }
        expandDsdToFloat(in, floatBuffer->getChannelBuffers(), chunk / 8, channels, 0);
        const int32_t m = decimator->process(floatBuffer->getChannelBuffers(), decimatedBuffer->getChannelBuffers(),
                                             static_cast<int32_t>(chunk));
        dsdFilter->process(decimatedBuffer->getChannelBuffers(), out, m);
        produced += static_cast<uint64_t>(m);
        done += chunk;
    }
    return produced;
}

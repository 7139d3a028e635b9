#include "engine/dsp/converters/CConverterOversamplerChain.h"

#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/stages/COversamplingFilter.h"

#include <algorithm>

CConverterOversamplerChain::CConverterOversamplerChain(uint32_t channels, int32_t inputRate, int32_t factor,
                                                       std::unique_ptr<CConverterPcmOutputDspBase> next_)
    : CConverterPcmOutputDspBase(channels), oversampler(std::make_unique<COversamplingFilter>(channels)),
      next(std::move(next_)), inputPositions(std::min<uint32_t>(channels, CSimpleBufferPcm::kMaxChannels), nullptr),
      outputPositions(inputPositions.size(), nullptr)
{
    oversampler->setAttenuation(kAttenuationDb);
    oversampler->init(kTapsPerPhase * factor + 1, inputRate, inputRate / 2, factor, 0.0);
    if (next != nullptr)
        buffer = std::make_unique<CSimpleBufferPcm>(kBufferSize, channels);
}

CConverterOversamplerChain::~CConverterOversamplerChain() = default;

int32_t CConverterOversamplerChain::getDownFactor() const
{
    return next != nullptr ? next->getDownFactor() : 1;
}

int32_t CConverterOversamplerChain::getUpFactor() const
{
    const auto up = int32_t(oversampler->getUpFactor());
    return next != nullptr ? up * next->getUpFactor() : up;
}

int64_t CConverterOversamplerChain::getLatency() const
{
    const int64_t up = oversampler->getUpFactor();
    const int64_t later = next != nullptr && up > 0 ? next->getLatency() / up : 0;
    return oversampler->getDelay() + later;
}

void CConverterOversamplerChain::reset()
{
    oversampler->reset();
    if (next != nullptr)
        next->reset();
}

int64_t CConverterOversamplerChain::process(float* const* input, float* const* output, int64_t frames)
{
    if (frames <= 0)
        return 0;
    const int64_t up = oversampler->getUpFactor();
    // Input frames per pass: the oversampler's output must fit the intermediate buffer (or, straight to the
    // output, its 32-bit count).
    const int64_t chunk = next != nullptr ? std::max<int64_t>(1, kBufferSize / up) : (int64_t(1) << 20);
    if (next != nullptr && (buffer == nullptr || buffer->getSize() == 0))
        return 0;
    int64_t consumed = 0, produced = 0;
    while (consumed < frames) {
        for (size_t c = 0; c < inputPositions.size(); ++c) {
            inputPositions[c] = input[c] + consumed;
            outputPositions[c] = output[c] + produced;
        }
        const int64_t k = std::min(frames - consumed, chunk);
        consumed += k;
        if (next == nullptr) {
            produced += oversampler->process(inputPositions.data(), outputPositions.data(), int32_t(k));
            continue;
        }
        float* const* mid = buffer->getChannelBuffers();
        const int32_t m = oversampler->process(inputPositions.data(), mid, int32_t(k));
        produced += next->process(mid, outputPositions.data(), m);
    }
    return produced;
}

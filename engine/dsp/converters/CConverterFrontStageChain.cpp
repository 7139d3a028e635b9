#include "engine/dsp/converters/CConverterFrontStageChain.h"

#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/fir/CFirLpfBase.h"

#include <algorithm>

CConverterFrontStageChain::CConverterFrontStageChain(uint32_t channels, std::unique_ptr<CFirLpfBase> front_,
                                                     std::unique_ptr<CConverterPcmOutputDspBase> next_)
    : CConverterPcmOutputDspBase(channels), front(std::move(front_)), next(std::move(next_)),
      inputPositions(std::min<uint32_t>(channels, CSimpleBufferPcm::kMaxChannels), nullptr),
      outputPositions(inputPositions.size(), nullptr)
{
    if (next != nullptr)
        buffer = std::make_unique<CSimpleBufferPcm>(kBufferSize, channels);
}

CConverterFrontStageChain::~CConverterFrontStageChain() = default;

int32_t CConverterFrontStageChain::getDownFactor() const
{
    const auto down = int32_t(front->getDownFactor());
    return next != nullptr ? down * next->getDownFactor() : down;
}

int32_t CConverterFrontStageChain::getUpFactor() const
{
    const auto up = int32_t(front->getUpFactor());
    return next != nullptr ? up * next->getUpFactor() : up;
}

int64_t CConverterFrontStageChain::getLatency() const
{
    const int64_t up = front->getUpFactor(), down = front->getDownFactor();
    const int64_t later = next != nullptr && up > 0 ? next->getLatency() * down / up : 0;
    return front->getDelay() + later;
}

void CConverterFrontStageChain::reset()
{
    front->reset();
    if (next != nullptr)
        next->reset();
}

int64_t CConverterFrontStageChain::process(float* const* input, float* const* output, int64_t frames)
{
    if (frames <= 0)
        return 0;
    const int64_t up = front->getUpFactor(), down = front->getDownFactor();
    // Input frames per pass: the front stage's output (at most k x up / down, rounded up) must fit the
    // intermediate buffer (or, straight to the output, its 32-bit count).
    const int64_t chunk =
        next != nullptr ? std::max<int64_t>(1, kBufferSize * down / std::max<int64_t>(up, 1)) : (int64_t(1) << 20);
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
            produced += front->process(inputPositions.data(), outputPositions.data(), int32_t(k));
            continue;
        }
        float* const* mid = buffer->getChannelBuffers();
        const int32_t m = front->process(inputPositions.data(), mid, int32_t(k));
        produced += next->process(mid, outputPositions.data(), m);
    }
    return produced;
}

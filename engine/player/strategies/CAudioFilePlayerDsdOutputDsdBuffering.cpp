#include "engine/player/strategies/CAudioFilePlayerDsdOutputDsdBuffering.h"

#include "engine/dsp/buffers/CRingBufferUnit.h"
#include "engine/dsp/buffers/CSimpleBufferDsd.h"
#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/dsd/CFsConverterDsdDecimation.h"
#include "engine/dsp/dsd/CFsConverterDsdDirect.h"
#include "engine/dsp/dsd/CFsConverterDsdInterpolation.h"
#include "engine/dsp/dynamics/CDsdPlayerDynamicControl.h"
#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/stages/COversamplingFilter.h"
#include "engine/foundation/input/CAudioPlayerInput.h"

#include <algorithm>

namespace
{
// Float work space of the stepped pipelines, per channel.
constexpr int64_t kStageFrames = 8192;
// The float stages of a stepped conversion: the DSD low-pass of the converter has already limited the band to
// far below the new Nyquist frequency, so short half-band-like designs suffice.
constexpr int32_t kStepTaps = 33;
constexpr double kStepAttenuation = 120.0;
} // namespace

CAudioFilePlayerDsdOutputDsdBuffering::CAudioFilePlayerDsdOutputDsdBuffering(CRingBufferUnit* r,
                                                                             CDsdPlayerDynamicControl* control)
    : CAudioFilePlayerDsdOutputDsdBuffering(r, control, kBufferBytes, false)
{
}

CAudioFilePlayerDsdOutputDsdBuffering::CAudioFilePlayerDsdOutputDsdBuffering(CRingBufferUnit* r,
                                                                             CDsdPlayerDynamicControl* control,
                                                                             uint64_t bufferBytes, bool hq)
    : CAudioFilePlayerDsdOutputBufferingBase(r), dynamicControl(control), highQuality(hq),
      readBuffer(std::make_unique<CSimpleBufferDsd>(bufferBytes, channelCount)),
      renderBuffer(std::make_unique<CSimpleBufferDsd>(bufferBytes, channelCount)),
      stageBufferA(std::make_unique<CSimpleBufferPcm>(kStageFrames, channelCount)),
      stageBufferB(std::make_unique<CSimpleBufferPcm>(kStageFrames, channelCount))
{
    ring->setByteMode(true);
    auto direct = std::make_unique<CFsConverterDsdDirect>(channelCount, false);
    CFsConverterDsdDirect* raw = direct.get();
    setConverter(std::move(direct), raw);
}

CAudioFilePlayerDsdOutputDsdBuffering::~CAudioFilePlayerDsdOutputDsdBuffering()
{
    setConverter(nullptr, nullptr);
}

void CAudioFilePlayerDsdOutputDsdBuffering::setConverter(std::unique_ptr<CFsConverterDsdBase> next,
                                                         CFsConverterDsdDirect* direct)
{
    if (directConverter != nullptr && dynamicControl != nullptr)
        dynamicControl->removeListener(directConverter);
    converter = std::move(next);
    directConverter = direct;
    if (directConverter != nullptr && dynamicControl != nullptr) {
        dynamicControl->addListener(directConverter);
        // A listener hears of changes only: tell the new one the gain in force now.
        directConverter->onGainChanged(dynamicControl->getTrimDb() + dynamicControl->getGainDb() +
                                       dynamicControl->getVolumeDb());
    }
}

void CAudioFilePlayerDsdOutputDsdBuffering::reset()
{
    converter->reset();
    for (auto& stage : stages)
        stage->reset();
    clearCarry();
    skipRemainder = 0;
}

double CAudioFilePlayerDsdOutputDsdBuffering::getDelaySeconds()
{
    if (sourceRate == 0)
        return 0.0;
    double delay = static_cast<double>(converter->getDelay()) / static_cast<double>(sourceRate);
    // Each float stage runs at the rate the previous one left.
    double rate = static_cast<double>(sourceRate) * (steps > 0 ? 2.0 : 0.5);
    for (const auto& stage : stages) {
        delay += static_cast<double>(stage->getDelay()) / rate;
        rate *= steps > 0 ? 2.0 : 0.5;
    }
    return delay;
}

bool CAudioFilePlayerDsdOutputDsdBuffering::isFiltering()
{
    return converter->isFiltering() || steps != 0;
}

int64_t CAudioFilePlayerDsdOutputDsdBuffering::produce()
{
    if (input == nullptr || sourceRate == 0)
        return 0;
    const uint64_t bits = std::min<uint64_t>(ring->getWritableSamples(), readBuffer->getSize() * 8) / 8 * 8;
    if (bits == 0)
        return 0;
    const int64_t got = input->readDsd(readBuffer->getChannelBuffers(), static_cast<int64_t>(bits), 0);
    if (got <= 0)
        return 0;
    const uint64_t written = ring->write(readBuffer->getChannelBuffers(), static_cast<uint64_t>(got) / 8);
    return static_cast<int64_t>(written * 8 * static_cast<uint64_t>(outputRate) / sourceRate);
}

int64_t CAudioFilePlayerDsdOutputDsdBuffering::quantum() const
{
    // Output samples that stand for whole input bytes.
    const int factorLog = 1 + (steps > 0 ? steps : -steps);
    if (converter->getInputCount(8) == 8)
        return 8; // same rate
    if (converter->getInputCount(8) > 8)
        return int64_t{8} >> factorLog; // decimating: 4, 2, 1
    return int64_t{8} << factorLog;     // interpolating: 16, 32, 64
}

int64_t CAudioFilePlayerDsdOutputDsdBuffering::render(float** planes, int64_t count)
{
    if (!supported)
        return consumeSilently(planes, count);
    return renderInQuanta(planes, count, quantum(), [this](float** p, int64_t n) { return make(p, n); });
}

int64_t CAudioFilePlayerDsdOutputDsdBuffering::make(float** planes, int64_t n)
{
    // Chunks small enough that every intermediate block fits the stage buffers (and so the render buffer, which
    // holds at least 4096 bytes: 16384 samples at twice the rate).
    const int k = steps > 0 ? steps : -steps;
    const int64_t q = quantum();
    const int64_t chunkMax = std::max<int64_t>(((steps < 0 ? kStageFrames >> k : kStageFrames) / q) * q, q);
    int64_t made = 0;
    while (made < n) {
        float* at[8] = {};
        for (uint16_t ch = 0; ch < channelCount; ++ch)
            at[ch] = planes[ch] + made;
        const int64_t want = std::min(chunkMax, n - made);
        const int64_t got = convertChunk(at, want);
        made += got;
        if (got < want)
            break;
    }
    return made;
}

int64_t CAudioFilePlayerDsdOutputDsdBuffering::convertChunk(float** planes, int64_t count)
{
    const int k = steps > 0 ? steps : -steps;
    // Output samples of the converter itself.
    const int64_t converted = steps < 0 ? count << k : count >> k;
    const uint64_t bytes = converter->getInputCount(static_cast<uint64_t>(converted)) / 8;
    const uint64_t got = ring->read(renderBuffer->getChannelBuffers(), bytes);
    float** first = k == 0 ? planes : stageBufferA->getChannelBuffers();
    int64_t m = static_cast<int64_t>(converter->process(renderBuffer->getChannelBuffers(), first, got * 8));
    float** source = first;
    for (size_t i = 0; i < stages.size(); ++i) {
        float** target = i + 1 == stages.size()                        ? planes
                         : source == stageBufferA->getChannelBuffers() ? stageBufferB->getChannelBuffers()
                                                                       : stageBufferA->getChannelBuffers();
        m = stages[i]->process(source, target, static_cast<int32_t>(m));
        source = target;
    }
    return m;
}

int64_t CAudioFilePlayerDsdOutputDsdBuffering::consumeSilently(float** planes, int64_t count)
{
    const auto out = static_cast<uint64_t>(outputRate);
    if (out == 0 || count <= 0) {
        zeroTail(planes, 0, count);
        return count;
    }
    // Source bits this block stands for, with the remainder below one byte carried to the next block.
    const uint64_t owed = static_cast<uint64_t>(count) * sourceRate + skipRemainder;
    const uint64_t bytes = owed / out / 8;
    skipRemainder = owed - bytes * 8 * out;
    uint64_t consumed = 0;
    while (consumed < bytes) {
        const uint64_t chunk = std::min<uint64_t>(bytes - consumed, renderBuffer->getSize());
        const uint64_t got = ring->read(renderBuffer->getChannelBuffers(), chunk);
        consumed += got;
        if (got < chunk)
            break;
    }
    zeroTail(planes, 0, count);
    if (consumed < bytes) {
        skipRemainder = 0;
        return static_cast<int64_t>(consumed * 8 * out / sourceRate);
    }
    return count;
}

void CAudioFilePlayerDsdOutputDsdBuffering::rebuild()
{
    stages.clear();
    steps = 0;
    supported = true;
    clearCarry();
    skipRemainder = 0;
    const auto out = static_cast<uint64_t>(outputRate);
    const uint64_t source = sourceRate;
    if (out == source * 2) {
        setConverter(std::make_unique<CFsConverterDsdInterpolation>(channelCount, highQuality), nullptr);
        return;
    }
    if (out == source / 2) {
        setConverter(std::make_unique<CFsConverterDsdDecimation>(channelCount, highQuality), nullptr);
        return;
    }
    // Rates four or eight times apart: the converter for the first factor of two, then float stages.
    const bool up = out > source;
    const uint64_t high = up ? out : source;
    const uint64_t low = up ? source : out;
    const uint64_t ratio = low > 0 && high % low == 0 ? high / low : 0;
    if (out != source && (ratio == 4 || ratio == 8)) {
        const int extra = ratio == 4 ? 1 : 2;
        if (up)
            setConverter(std::make_unique<CFsConverterDsdInterpolation>(channelCount, highQuality), nullptr);
        else
            setConverter(std::make_unique<CFsConverterDsdDecimation>(channelCount, highQuality), nullptr);
        uint64_t rate = up ? source * 2 : source / 2;
        for (int i = 0; i < extra; ++i) {
            if (up) {
                auto stage = std::make_unique<COversamplingFilter>(channelCount);
                stage->setAttenuation(kStepAttenuation);
                stage->init(kStepTaps, static_cast<int32_t>(rate), static_cast<int32_t>(rate / 4), 2, 0.0);
                stages.push_back(std::move(stage));
                rate *= 2;
            } else {
                auto stage = std::make_unique<CDecimationFilter>(channelCount);
                stage->setAttenuation(kStepAttenuation);
                stage->setupDecimation(kStepTaps, static_cast<int32_t>(rate), static_cast<int32_t>(rate / 5), 2, 0.0);
                stages.push_back(std::move(stage));
                rate /= 2;
            }
        }
        steps = up ? extra : -extra;
        return;
    }
    auto direct = std::make_unique<CFsConverterDsdDirect>(channelCount, false);
    CFsConverterDsdDirect* raw = direct.get();
    setConverter(std::move(direct), raw);
    supported = out == source;
}

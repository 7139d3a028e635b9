#include "engine/player/strategies/CAudioFilePlayerDsdOutputPcmBufferingHQ.h"

#include "engine/dsp/buffers/CRingBufferPcm.h"
#include "engine/dsp/buffers/CRingBufferUnit.h"
#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/converters/FrontStages.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"
#include "engine/dsp/stages/CFsConverter.h"
#include "engine/dsp/stages/CFsCwInterpolation.h"
#include "engine/dsp/stages/CLinearInterpolation.h"
#include "engine/dsp/stages/COversamplingFilter.h"
#include "engine/foundation/input/CAudioPlayerInput.h"
#include "engine/player/strategies/CAudioFilePlayerDsdOutputPcmBuffering.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace
{
constexpr double kStageAttenuation = 120.0;
constexpr double kStage1GainDb = -6.020599913279624;

using Row = CAudioFilePlayerDsdOutputPcmBufferingHQ::Row;
using Stage = CAudioFilePlayerDsdOutputPcmBufferingHQ::Stage;

constexpr Stage os(int32_t factor, int32_t taps, int32_t rate, int32_t cutoff)
{
    return {factor, 1, taps, rate, cutoff};
}
constexpr Stage fs(int32_t up, int32_t down, int32_t taps, int32_t rate, int32_t cutoff)
{
    return {up, down, taps, rate, cutoff};
}
constexpr Stage none{};

constexpr Row kTable[] = {
    {44100, 2822400, os(2, 193, 44100, 22050), os(4, 57, 88200, 41000), 8, 352800},
    {44100, 5644800, os(2, 193, 44100, 22050), os(8, 105, 352800, 158500), 8, 705600},
    {44100, 11289600, os(2, 193, 44100, 22050), os(8, 105, 352800, 158500), 16, 705600},
    {48000, 2822400, fs(7, 5, 673, 48000, 24000), os(6, 137, 67200, 31500), 7, 403200},
    {48000, 5644800, fs(7, 5, 673, 48000, 24000), os(12, 273, 67200, 30000), 7, 806400},
    {48000, 11289600, fs(7, 5, 673, 48000, 24000), os(12, 273, 67200, 30000), 14, 806400},
    {88200, 2822400, os(2, 193, 44100, 22050), os(2, 33, 88200, 42000), 8, 352800},
    {88200, 5644800, os(2, 193, 44100, 22050), os(4, 57, 88200, 41000), 8, 705600},
    {88200, 11289600, os(2, 193, 44100, 22050), os(8, 105, 352800, 158500), 8, 1411200},
    {96000, 2822400, fs(7, 5, 673, 48000, 24000), os(3, 65, 134400, 61500), 7, 403200},
    {96000, 5644800, fs(7, 5, 673, 48000, 24000), os(6, 137, 67200, 31500), 7, 806400},
    {96000, 11289600, fs(7, 5, 673, 48000, 24000), os(12, 273, 67200, 30000), 7, 1612800},
    {176400, 2822400, os(2, 193, 44100, 22050), none, 8, 352800},
    {176400, 5644800, os(2, 193, 44100, 22050), os(2, 33, 88200, 42000), 8, 705600},
    {176400, 11289600, os(2, 193, 44100, 22050), os(4, 57, 88200, 41000), 8, 1411200},
    {192000, 2822400, fs(21, 10, 8065, 192000, 96000), none, 7, 403200},
    {192000, 5644800, fs(7, 5, 673, 48000, 24000), os(3, 65, 134400, 61500), 7, 806400},
    {192000, 11289600, fs(7, 5, 673, 48000, 24000), os(6, 137, 67200, 31500), 7, 1612800},
};

// The highest source rate of the table: a front oversampler goes no higher.
constexpr uint64_t kHighestSource = 192000;

// The light converter's interpolator rule for a source rate, with the ring rate (above 96 kHz) as its output.
CAudioFilePlayerDsdOutputPcmBuffering::Design fallbackDesign(uint64_t source)
{
    CAudioFilePlayerDsdOutputPcmBuffering::Design design{96, 40000, 4};
    if (source <= 48000)
        design = {384, 22000, 16};
    else if (source <= 96000)
        design = {192, 30000, 8};
    design.cutoff = CRealTimeFsConverterPcmOutput::interpolatorCutoff(design.cutoff, source,
                                                                      CAudioFilePlayerDsdOutputPcmBuffering::kRingRate);
    return design;
}

std::unique_ptr<CFirLpfBase> makeStage(const Stage& s, uint16_t channels, double gainDb)
{
    if (s.down == 1) {
        auto stage = std::make_unique<COversamplingFilter>(channels);
        stage->setAttenuation(kStageAttenuation);
        stage->init(s.taps, s.rate, s.cutoff, s.up, gainDb);
        return stage;
    }
    auto stage = std::make_unique<CFsConverter>(channels);
    stage->setAttenuation(kStageAttenuation);
    stage->setupRatio(s.taps, s.rate, s.cutoff, s.up, s.down, gainDb);
    return stage;
}
} // namespace

CAudioFilePlayerDsdOutputPcmBufferingHQ::CAudioFilePlayerDsdOutputPcmBufferingHQ(CRingBufferUnit* r)
    : CAudioFilePlayerDsdOutputBufferingBase(r),
      renderBuffer(std::make_unique<CSimpleBufferPcm>(kRenderSamples, channelCount)),
      interpolatedBuffer(std::make_unique<CSimpleBufferPcm>(kRenderSamples, channelCount)),
      readBuffer(std::make_unique<CSimpleBufferPcm>(kReadSamples + kReadMargin, channelCount)),
      stageBuffer(std::make_unique<CSimpleBufferPcm>(kReadSamples + kReadMargin, channelCount)),
      dsdRateRing(std::make_unique<CRingBufferPcm>(kDsdRateRingSamples, channelCount)),
      interpolator(std::make_unique<CLinearInterpolation>(channelCount))
{
    ring->setByteMode(false);
}

CAudioFilePlayerDsdOutputPcmBufferingHQ::~CAudioFilePlayerDsdOutputPcmBufferingHQ() = default;

const Row* CAudioFilePlayerDsdOutputPcmBufferingHQ::findRow(uint64_t source, uint64_t output)
{
    for (const Row& row : kTable)
        if (row.source == source && row.output == output)
            return &row;
    return nullptr;
}

int64_t CAudioFilePlayerDsdOutputPcmBufferingHQ::getInterpolatorFactor() const
{
    return interpolator->getFactor();
}

void CAudioFilePlayerDsdOutputPcmBufferingHQ::reset()
{
    interpolator->reset();
    dsdRateRing->clear();
    if (frontStage)
        frontStage->reset();
    if (stage1)
        stage1->reset();
    if (stage2)
        stage2->reset();
    clearCarry();
    tailOwed = 0;
}

double CAudioFilePlayerDsdOutputPcmBufferingHQ::getDelaySeconds()
{
    if (!stage1 || sourceRate == 0)
        return 0.0;
    const uint64_t d1 = static_cast<uint64_t>(stage1->getDelay());
    const uint64_t d2 = stage2 ? static_cast<uint64_t>(stage2->getDelay()) : 0;
    const auto up1 = static_cast<uint64_t>(stage1->getUpFactor());
    const auto down1 = static_cast<uint64_t>(stage1->getDownFactor());
    const uint64_t later = up1 > 0 ? d2 * down1 / up1 : 0;
    if (!frontStage)
        return static_cast<double>(d1 + later) / static_cast<double>(sourceRate);
    // The table's stages run at the front stage's output rate.
    const double ratio =
        static_cast<double>(frontStage->getDownFactor()) / static_cast<double>(frontStage->getUpFactor());
    return (static_cast<double>(frontStage->getDelay()) + static_cast<double>(d1 + later) * ratio) /
           static_cast<double>(sourceRate);
}

int64_t CAudioFilePlayerDsdOutputPcmBufferingHQ::produce()
{
    if (!stage1)
        return 0;
    const int64_t got =
        readForRing(readBuffer->getChannelBuffers(), kReadSamples, static_cast<int64_t>(kReadSamples), inputRatio);
    if (got <= 0)
        return 0;
    tailOwed = tailFramesFor(getDelaySeconds()); // what this read leaves in the stages, should it be the last
    return toRing(got);
}

int64_t CAudioFilePlayerDsdOutputPcmBufferingHQ::produceTail()
{
    if (!stage1)
        return 0;
    const int64_t got =
        silenceForRing(readBuffer->getChannelBuffers(), kReadSamples, static_cast<int64_t>(kReadSamples), inputRatio);
    return got > 0 ? toRing(got) : 0;
}

int64_t CAudioFilePlayerDsdOutputPcmBufferingHQ::toRing(int64_t got)
{
    // The read was sized by the ring's room: every stage's output (a front decimator's lower, the others' higher)
    // stays within the larger of the read and that room, which both buffers hold; the stages take turns between
    // the two.
    float** from = readBuffer->getChannelBuffers();
    float** to = stageBuffer->getChannelBuffers();
    int32_t m = static_cast<int32_t>(got);
    for (CFirLpfBase* stage : {frontStage.get(), stage1.get(), stage2.get()}) {
        if (stage == nullptr)
            continue;
        m = stage->process(from, to, m);
        std::swap(from, to);
    }
    float** result = from;
    const uint64_t written =
        ring->writeUnits(reinterpret_cast<const void* const*>(result), static_cast<uint64_t>(std::max(m, 0)));
    const auto rate = static_cast<uint64_t>(ringRate);
    return rate > 0 ? static_cast<int64_t>(static_cast<uint64_t>(outputRate) * written / rate) : 0;
}

int64_t CAudioFilePlayerDsdOutputPcmBufferingHQ::render(float** planes, int64_t count)
{
    const int64_t factor = interpolator->getFactor();
    if (count <= 0)
        return 0;
    if (factor > 0 && dsdRateRing->getReadableSamples() < static_cast<uint64_t>(count)) {
        // Enough whole units to cover the block; only what the ring held is interpolated, so a short ring shows.
        const uint64_t units = static_cast<uint64_t>(count / factor + 1);
        float** source = renderBuffer->getChannelBuffers();
        const uint64_t got = ring->readUnits(reinterpret_cast<void* const*>(source), units);
        const int32_t made =
            interpolator->process(source, interpolatedBuffer->getChannelBuffers(), static_cast<int32_t>(got));
        dsdRateRing->write(interpolatedBuffer->getChannelBuffers(), static_cast<uint64_t>(made));
    }
    const uint64_t produced = dsdRateRing->read(planes, static_cast<uint64_t>(count));
    zeroTail(planes, static_cast<int64_t>(produced), count);
    return static_cast<int64_t>(produced);
}

void CAudioFilePlayerDsdOutputPcmBufferingHQ::rebuild()
{
    frontStage.reset();
    stage1.reset();
    stage2.reset();
    const auto output = static_cast<uint64_t>(outputRate);
    std::optional<FixedRatioStageDesign> front;
    const Row* row = findRow(sourceRate, output);
    if (row == nullptr) {
        // A front stage into a source rate of the table that has a row for this output; the row keeps that
        // rate's whole band.
        std::vector<FrontStageTarget> targets;
        for (const Row& r : kTable)
            if (r.output == output)
                targets.push_back({r.source, r.source / 2});
        front = frontstage::plan(sourceRate, targets, kHighestSource, true);
        if (front)
            row = findRow(frontstage::outputRate(*front), output);
    }
    if (row != nullptr) {
        fallback = false;
        if (front)
            frontStage.reset(frontstage::create(*front, channelCount));
        stage1 = makeStage(row->stage1, channelCount, kStage1GainDb);
        if (row->stage2.up != 0)
            stage2 = makeStage(row->stage2, channelCount, 0.0);
        interpolator->setFactor(row->factor);
        ringRate = row->ringRate;
    } else {
        // Outside the table: an arbitrary-ratio stage to 176400 Hz at -6 dB, designed by the rule of the
        // PCM-output player's light converter (which also serves its high-quality converter's unlisted pairs),
        // then the integer factor.
        fallback = true;
        const auto design = fallbackDesign(sourceRate);
        auto cw = std::make_unique<CFsCwInterpolation>(channelCount);
        cw->setAttenuation(85.0);
        cw->setup(design.taps, static_cast<int32_t>(sourceRate), design.cutoff, design.phases,
                  static_cast<float>(CAudioFilePlayerDsdOutputPcmBuffering::kRingRate), -6.0);
        stage1 = std::move(cw);
        ringRate = static_cast<double>(CAudioFilePlayerDsdOutputPcmBuffering::kRingRate);
        interpolator->setFactor(
            std::min<int64_t>(static_cast<int64_t>(outputRate * (1.0f / 176400.0f)), CLinearInterpolation::kMaxFactor));
    }
    inputRatio = static_cast<double>(sourceRate) / ringRate;
    dsdRateRing->clear();
    clearCarry();
    tailOwed = 0;
}

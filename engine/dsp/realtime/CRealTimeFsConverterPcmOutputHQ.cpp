#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"

#include "engine/dsp/converters/CConverter11_2MHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter11_2MHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter176_4kHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter176_4kHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter192kHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_176_4kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_176_4kHz_FastRolloff.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_176_4kHz_SlowRolloff.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_192kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_192kHz_FastRolloff.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_192kHz_SlowRolloff.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_88_2kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_96kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_176_4kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_192kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_88_2kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_96kHz.h"
#include "engine/dsp/converters/CConverter48kHz_To_176_4kHz.h"
#include "engine/dsp/converters/CConverter48kHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter48kHz_To_88_2kHz.h"
#include "engine/dsp/converters/CConverter5_6MHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter5_6MHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter88_2kHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter88_2kHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter96kHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverterFrontStageChain.h"
#include "engine/dsp/converters/FrontStages.h"
#include "engine/dsp/fir/CFirLpfBase.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace
{

// Which class serves each cell of the table (rows: input rates, columns: output rates).
enum class Kind {
    Copy,
    C44To48,
    C44To88,
    C44To96,
    C44To176,
    C44To192,
    C48To44,
    C48To88,
    C48To176,
    C88To44,
    C88To48,
    C96To44,
    C176To44,
    C176To48,
    C192To44,
    C2_8MTo44,
    C2_8MTo48,
    C2_8MTo88,
    C2_8MTo96,
    C2_8MTo176, // roll-off selector chooses the variant
    C2_8MTo192, // likewise
    C5_6MTo44,
    C5_6MTo48,
    C11_2MTo44,
    C11_2MTo48,
};

constexpr uint64_t kInputRates[9] = {44100, 48000, 88200, 96000, 176400, 192000, 2822400, 5644800, 11289600};
constexpr uint64_t kOutputRates[6] = {44100, 48000, 88200, 96000, 176400, 192000};

using K = Kind;
// clang-format off
constexpr Kind kTable[54] = {
    // 44100
    K::Copy, K::C44To48, K::C44To88, K::C44To96, K::C44To176, K::C44To192,
    // 48000
    K::C48To44, K::Copy, K::C48To88, K::C44To88, K::C48To176, K::C44To176,
    // 88200
    K::C88To44, K::C88To48, K::Copy, K::C44To48, K::C44To88, K::C44To96,
    // 96000
    K::C96To44, K::C88To44, K::C48To44, K::Copy, K::C48To88, K::C44To88,
    // 176400
    K::C176To44, K::C176To48, K::C88To44, K::C88To48, K::Copy, K::C44To48,
    // 192000
    K::C192To44, K::C176To44, K::C96To44, K::C88To44, K::C48To44, K::Copy,
    // 2822400
    K::C2_8MTo44, K::C2_8MTo48, K::C2_8MTo88, K::C2_8MTo96, K::C2_8MTo176, K::C2_8MTo192,
    // 5644800
    K::C5_6MTo44, K::C5_6MTo48, K::C2_8MTo44, K::C2_8MTo48, K::C2_8MTo88, K::C2_8MTo96,
    // 11289600
    K::C11_2MTo44, K::C11_2MTo48, K::C5_6MTo44, K::C5_6MTo48, K::C2_8MTo44, K::C2_8MTo48,
};
// clang-format on

} // namespace

/// One complete design for one pair of rates: the table's converter, or the light path for a pair outside the
/// table, or nothing for equal rates. Built on the control thread; the processing side only runs it.
struct CRealTimeFsConverterPcmOutputHQ::Stages {
    std::unique_ptr<CConverterPcmOutputDspBase> converter;
    std::unique_ptr<CRealTimeFsConverterPcmOutput> fallback;
    bool converting = false;
    double latency = 0.0;
};

CRealTimeFsConverterPcmOutputHQ::CRealTimeFsConverterPcmOutputHQ(uint32_t channels_)
    : CRealTimeFsConverterPcmOutputBase(channels_), rollOffSelector(0), stages(std::make_unique<Stages>())
{
}

CRealTimeFsConverterPcmOutputHQ::~CRealTimeFsConverterPcmOutputHQ() = default;

int CRealTimeFsConverterPcmOutputHQ::tableIndex(uint64_t in, uint64_t out)
{
    int row = -1;
    for (int i = 0; i < 9; ++i)
        if (kInputRates[i] == in)
            row = i * 6;
    int column = -1;
    for (int i = 0; i < 6; ++i)
        if (kOutputRates[i] == out)
            column = i;
    return row < 0 || column < 0 ? -1 : row + column;
}

CConverterPcmOutputDspBase* CRealTimeFsConverterPcmOutputHQ::createFrontStageConverter(uint64_t in, uint64_t out) const
{
    constexpr uint64_t kLowestDsdRate = kInputRates[6];
    if (in == 0 || out == 0 || out >= kLowestDsdRate)
        return nullptr;
    // Where the front stage may lead: the output rate itself, then every table rate with a converter to the output
    // rate, each with the band that the rest of the chain keeps. A PCM source goes to PCM rates; a DSD source only
    // halves into a DSD rate of the table, whose converters end with its gain (DSD content is half modulation).
    const bool dsd = in >= kLowestDsdRate;
    std::vector<FrontStageTarget> targets;
    if (!dsd)
        targets.push_back({out, out / 2});
    for (uint64_t rate : kInputRates)
        if (rate != out && (rate >= kLowestDsdRate) == dsd && tableIndex(rate, out) >= 0)
            targets.push_back({rate, std::min(rate, out) / 2});
    const std::optional<FixedRatioStageDesign> design =
        frontstage::plan(in, targets, std::max(out, kOutputRates[5]), !dsd);
    if (!design)
        return nullptr;
    const uint64_t mid = frontstage::outputRate(*design);
    std::unique_ptr<CConverterPcmOutputDspBase> next;
    if (mid != out) {
        next.reset(createConverter(tableIndex(mid, out)));
        if (next == nullptr)
            return nullptr;
    }
    return new CConverterFrontStageChain(channels, std::unique_ptr<CFirLpfBase>(frontstage::create(*design, channels)),
                                         std::move(next));
}

CConverterPcmOutputDspBase* CRealTimeFsConverterPcmOutputHQ::createConverter(int index) const
{
    const uint32_t ch = channels;
    constexpr int32_t row = 0;
    switch (kTable[index]) {
    case K::Copy:
        return nullptr;
    case K::C44To48:
        return new CConverter44_1kHz_To_48kHz(ch, row);
    case K::C44To88:
        return new CConverter44_1kHz_To_88_2kHz(ch, row);
    case K::C44To96:
        return new CConverter44_1kHz_To_96kHz(ch, row);
    case K::C44To176:
        return new CConverter44_1kHz_To_176_4kHz(ch, row);
    case K::C44To192:
        return new CConverter44_1kHz_To_192kHz(ch, row);
    case K::C48To44:
        return new CConverter48kHz_To_44_1kHz(ch, row);
    case K::C48To88:
        return new CConverter48kHz_To_88_2kHz(ch, row);
    case K::C48To176:
        return new CConverter48kHz_To_176_4kHz(ch, row);
    case K::C88To44:
        return new CConverter88_2kHz_To_44_1kHz(ch, row);
    case K::C88To48:
        return new CConverter88_2kHz_To_48kHz(ch, row);
    case K::C96To44:
        return new CConverter96kHz_To_44_1kHz(ch, row);
    case K::C176To44:
        return new CConverter176_4kHz_To_44_1kHz(ch, row);
    case K::C176To48:
        return new CConverter176_4kHz_To_48kHz(ch, row);
    case K::C192To44:
        return new CConverter192kHz_To_44_1kHz(ch, row);
    case K::C2_8MTo44:
        return new CConverter2_8MHz_To_44_1kHz(ch, row);
    case K::C2_8MTo48:
        return new CConverter2_8MHz_To_48kHz(ch, row);
    case K::C2_8MTo88:
        return new CConverter2_8MHz_To_88_2kHz(ch, row);
    case K::C2_8MTo96:
        return new CConverter2_8MHz_To_96kHz(ch, row);
    case K::C2_8MTo176:
        switch (rollOffSelector) {
        case 0:
            return new CConverter2_8MHz_To_176_4kHz_FastRolloff(ch, row);
        case 1:
            return new CConverter2_8MHz_To_176_4kHz_SlowRolloff(ch, row);
        case 2:
            return new CConverter2_8MHz_To_176_4kHz(ch, row);
        default:
            return nullptr;
        }
    case K::C2_8MTo192:
        switch (rollOffSelector) {
        case 0:
            return new CConverter2_8MHz_To_192kHz_FastRolloff(ch, row);
        case 1:
            return new CConverter2_8MHz_To_192kHz_SlowRolloff(ch, row);
        case 2:
            return new CConverter2_8MHz_To_192kHz(ch, row);
        default:
            return nullptr;
        }
    case K::C5_6MTo44:
        return new CConverter5_6MHz_To_44_1kHz(ch, row);
    case K::C5_6MTo48:
        return new CConverter5_6MHz_To_48kHz(ch, row);
    case K::C11_2MTo44:
        return new CConverter11_2MHz_To_44_1kHz(ch, row);
    case K::C11_2MTo48:
        return new CConverter11_2MHz_To_48kHz(ch, row);
    }
    return nullptr;
}

void CRealTimeFsConverterPcmOutputHQ::reconfigure()
{
    auto next = std::make_unique<Stages>();
    const uint64_t in = getInputRate();
    const uint64_t out = getOutputRate();
    next->converting = in != out;
    if (next->converting) {
        const int index = tableIndex(in, out);
        if (index >= 0)
            next->converter.reset(createConverter(index));
        else
            next->converter.reset(createFrontStageConverter(in, out));
        if (next->converter != nullptr) {
            next->latency = static_cast<double>(next->converter->getLatency()) / static_cast<double>(in);
        } else {
            // A pair that no front stage brings into the table: convert it on the light path rather than report
            // a conversion without a stage.
            next->fallback = std::make_unique<CRealTimeFsConverterPcmOutput>(channels);
            next->fallback->setRates(in, out);
            next->latency = next->fallback->getLatencySeconds();
        }
    }
    stages.publish(std::move(next));
}

void CRealTimeFsConverterPcmOutputHQ::reset()
{
    requestReset();
}

int64_t CRealTimeFsConverterPcmOutputHQ::process(float* const* input, float* const* output, int32_t frames)
{
    Stages& s = *stages.acquire();
    if (takeResetRequest()) {
        if (s.converter != nullptr)
            s.converter->reset();
        if (s.fallback != nullptr)
            s.fallback->reset();
    }
    if (!s.converting)
        return copyThrough(input, output, frames);
    if (frames <= 0)
        return 0;
    if (s.converter != nullptr)
        return s.converter->process(input, output, frames);
    if (s.fallback != nullptr)
        return s.fallback->process(input, output, frames);
    return 0;
}

double CRealTimeFsConverterPcmOutputHQ::getLatencySeconds() const
{
    return stages.latest()->latency;
}

const CConverterPcmOutputDspBase* CRealTimeFsConverterPcmOutputHQ::getConverter() const
{
    return stages.latest()->converter.get();
}

bool CRealTimeFsConverterPcmOutputHQ::isUsingFallback() const
{
    return stages.latest()->fallback != nullptr;
}

const CRealTimeFsConverterPcmOutput* CRealTimeFsConverterPcmOutputHQ::getFallback() const
{
    return stages.latest()->fallback.get();
}

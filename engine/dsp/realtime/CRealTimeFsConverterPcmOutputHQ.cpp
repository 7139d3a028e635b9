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
#include "engine/dsp/converters/CConverterOversamplerChain.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"

#include <algorithm>
#include <memory>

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

CConverterPcmOutputDspBase* CRealTimeFsConverterPcmOutputHQ::createOversampledConverter(uint64_t in, uint64_t out) const
{
    if (in == 0 || in >= kInputRates[6] || out >= kInputRates[6])
        return nullptr;
    // The smallest integer factor that reaches the output rate itself or a PCM rate of the table.
    const uint64_t highest = std::max(out, kOutputRates[5]);
    for (uint64_t factor = 2; factor <= uint64_t(kMaxOversampling) && in * factor <= highest; ++factor) {
        const uint64_t mid = in * factor;
        std::unique_ptr<CConverterPcmOutputDspBase> next;
        if (mid != out) {
            const int index = tableIndex(mid, out);
            if (index < 0)
                continue;
            next.reset(createConverter(index));
            if (next == nullptr)
                continue;
        }
        return new CConverterOversamplerChain(channels, int32_t(in), int32_t(factor), std::move(next));
    }
    return nullptr;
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
            next->converter.reset(createOversampledConverter(in, out));
        if (next->converter != nullptr) {
            next->latency = static_cast<double>(next->converter->getLatency()) / static_cast<double>(in);
        } else {
            // A pair outside the table that no integer oversampling brings into it: convert it on the light path
            // rather than report a conversion without a stage.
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

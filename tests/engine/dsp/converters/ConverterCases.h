/*
 * Gives the converter tests one table of expected figures and a way to build and open up the
 * classes in it. A test takes an entry from allConverters(), calls its factory with a channel
 * count and a design row, and compares the live converter with the rates, factors and latency
 * stored beside it. stagesOf() splits a converter into its filter stages, so that a test can check
 * or recompute the chain stage by stage. Everything here is inline or a template, so several test
 * files can include it and share one table.
 */
#pragma once
// The 28 fixed-ratio converter classes with their rates and the factors and latency they are built with.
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
#include "engine/dsp/converters/CConverterPcmOutput1xStageDspBase.h"
#include "engine/dsp/converters/CConverterPcmOutput2xStageDspBase.h"
#include "engine/dsp/converters/CConverterPcmOutput3xStageDspBase.h"
#include "engine/dsp/fir/CFirLpfBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace convertertest
{

using Factory = CConverterPcmOutputDspBase* (*)(uint32_t channels, int32_t row);

// Wraps a constructor in a plain function, since a constructor's address cannot be taken; each
// instantiation fits Factory and so can sit in the table. The caller owns the returned object.
template <class T> CConverterPcmOutputDspBase* make(uint32_t channels, int32_t row)
{
    return new T(channels, row);
}

// up / down is the ratio of the whole chain in lowest terms, and inRate * up / down must equal
// outRate exactly: 88200 * 80 / 147 = 48000.
struct ConverterCase {
    // Becomes part of a GoogleTest parameter name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    Factory factory;
    int64_t inRate;
    int64_t outRate;
    int32_t up;
    int32_t down;
    // Row 1 builds longer designs, so tests of that row ask the converter for its latency and do
    // not use this figure.
    int64_t latency; // row 0, input samples
    // 2822400 is 64 * 44100, far above the highest PCM rate in the table (192000). The response
    // tests expect a gain of 2 from the classes at or above it and 1 from the rest.
    bool dsdRate() const { return inRate >= 2822400; }
};

// 2.8224 MHz to 192 kHz builds its 77-tap first stage as 73 taps (8k + 1), so its three variants report 2 input
// samples less than a 77-tap stage would give: 2857, 484 and 176.
inline const std::vector<ConverterCase>& allConverters()
{
    // Initialised on the first call and never changed, so a pointer to an entry stays valid while
    // tests run.
    static const std::vector<ConverterCase> cases = {
        {"2_8MHz_To_44_1kHz", make<CConverter2_8MHz_To_44_1kHz>, 2822400, 44100, 1, 64, 3332},
        {"2_8MHz_To_48kHz", make<CConverter2_8MHz_To_48kHz>, 2822400, 48000, 5, 294, 3318},
        {"2_8MHz_To_88_2kHz", make<CConverter2_8MHz_To_88_2kHz>, 2822400, 88200, 1, 32, 1704},
        {"2_8MHz_To_96kHz", make<CConverter2_8MHz_To_96kHz>, 2822400, 96000, 5, 147, 1663},
        {"2_8MHz_To_176_4kHz", make<CConverter2_8MHz_To_176_4kHz>, 2822400, 176400, 1, 16, 820},
        {"2_8MHz_To_192kHz", make<CConverter2_8MHz_To_192kHz>, 2822400, 192000, 10, 147, 2857},
        {"5_6MHz_To_44_1kHz", make<CConverter5_6MHz_To_44_1kHz>, 5644800, 44100, 1, 128, 6592},
        {"5_6MHz_To_48kHz", make<CConverter5_6MHz_To_48kHz>, 5644800, 48000, 5, 588, 6608},
        {"11_2MHz_To_44_1kHz", make<CConverter11_2MHz_To_44_1kHz>, 11289600, 44100, 1, 256, 13188},
        {"11_2MHz_To_48kHz", make<CConverter11_2MHz_To_48kHz>, 11289600, 48000, 5, 1176, 13216},
        {"44_1kHz_To_48kHz", make<CConverter44_1kHz_To_48kHz>, 44100, 48000, 160, 147, 48},
        {"44_1kHz_To_88_2kHz", make<CConverter44_1kHz_To_88_2kHz>, 44100, 88200, 2, 1, 48},
        {"44_1kHz_To_96kHz", make<CConverter44_1kHz_To_96kHz>, 44100, 96000, 320, 147, 48},
        {"44_1kHz_To_176_4kHz", make<CConverter44_1kHz_To_176_4kHz>, 44100, 176400, 4, 1, 52},
        {"44_1kHz_To_192kHz", make<CConverter44_1kHz_To_192kHz>, 44100, 192000, 640, 147, 51},
        {"48kHz_To_44_1kHz", make<CConverter48kHz_To_44_1kHz>, 48000, 44100, 147, 160, 48},
        {"48kHz_To_88_2kHz", make<CConverter48kHz_To_88_2kHz>, 48000, 88200, 147, 80, 48},
        {"48kHz_To_176_4kHz", make<CConverter48kHz_To_176_4kHz>, 48000, 176400, 147, 40, 48},
        {"88_2kHz_To_44_1kHz", make<CConverter88_2kHz_To_44_1kHz>, 88200, 44100, 1, 2, 96},
        {"88_2kHz_To_48kHz", make<CConverter88_2kHz_To_48kHz>, 88200, 48000, 80, 147, 96},
        {"96kHz_To_44_1kHz", make<CConverter96kHz_To_44_1kHz>, 96000, 44100, 147, 320, 192},
        {"176_4kHz_To_44_1kHz", make<CConverter176_4kHz_To_44_1kHz>, 176400, 44100, 1, 4, 208},
        {"176_4kHz_To_48kHz", make<CConverter176_4kHz_To_48kHz>, 176400, 48000, 40, 147, 192},
        {"192kHz_To_44_1kHz", make<CConverter192kHz_To_44_1kHz>, 192000, 44100, 147, 640, 400},
        {"2_8MHz_To_176_4kHz_FastRolloff", make<CConverter2_8MHz_To_176_4kHz_FastRolloff>, 2822400, 176400, 1, 16, 564},
        {"2_8MHz_To_176_4kHz_SlowRolloff", make<CConverter2_8MHz_To_176_4kHz_SlowRolloff>, 2822400, 176400, 1, 16, 244},
        {"2_8MHz_To_192kHz_FastRolloff", make<CConverter2_8MHz_To_192kHz_FastRolloff>, 2822400, 192000, 10, 147, 484},
        {"2_8MHz_To_192kHz_SlowRolloff", make<CConverter2_8MHz_To_192kHz_SlowRolloff>, 2822400, 192000, 10, 147, 176},
    };
    return cases;
}

/// The stages of a converter built on one of the three frameworks, in order.
inline std::vector<const CFirLpfBase*> stagesOf(const CConverterPcmOutputDspBase* c)
{
    // The vector does not own the stages; use the pointers only while the converter is alive.
    std::vector<const CFirLpfBase*> s;
    // The number of stages follows from the dynamic type. Their order matters to callers, which
    // work out each stage's input rate from the factors of the stages before it.
    if (auto* one = dynamic_cast<const CConverterPcmOutput1xStageDspBase*>(c)) {
        s.push_back(one->getStage(0));
    } else if (auto* two = dynamic_cast<const CConverterPcmOutput2xStageDspBase*>(c)) {
        s = {two->getStage(0), two->getStage(1)};
    } else if (auto* three = dynamic_cast<const CConverterPcmOutput3xStageDspBase*>(c)) {
        s = {three->getStage(0), three->getStage(1), three->getStage(2)};
    }
    // Still empty when c is null or of none of the three types, so a caller that indexes the
    // result must know the depth of its converter.
    return s;
}

} // namespace convertertest

#pragma once
// Runs a DSD-output buffering strategy the way the player does (produce on one side, render in blocks on the
// other, here alternately on one thread) and measures the tone it delivers.
#include "engine/player/strategies/CAudioFilePlayerDsdOutputBufferingBase.h"

#include "tests/engine/dsp/realtime/SignalFit.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace strategytest
{

struct Rendered {
    std::vector<float> ch[2];
    int64_t shortBlocks = 0; // blocks delivered short while data was still coming
};

/// Alternates produce and render until `samples` output samples were delivered (or nothing comes any more).
inline Rendered runStrategy(CAudioFilePlayerDsdOutputBufferingBase& strategy, int64_t samples, int64_t block = 4096)
{
    Rendered r;
    std::vector<float> a(static_cast<size_t>(block)), b(static_cast<size_t>(block));
    float* planes[2] = {a.data(), b.data()};
    int idle = 0;
    while (static_cast<int64_t>(r.ch[0].size()) < samples && idle < 4) {
        for (int i = 0; i < 4; ++i)
            strategy.produce();
        const int64_t got = strategy.render(planes, block);
        if (got < block)
            ++r.shortBlocks;
        idle = got == 0 ? idle + 1 : 0;
        for (int ch = 0; ch < 2; ++ch)
            r.ch[ch].insert(r.ch[ch].end(), planes[ch], planes[ch] + got);
    }
    return r;
}

struct Tone {
    double amplitude = 0.0;
    double frequency = 0.0;
    double snrDb = 0.0;
};

/// Frequency from the phase advance between the two halves of [first, last), then level and residual there.
inline Tone measureTone(const std::vector<float>& y, size_t first, size_t last, double frequency, double rate)
{
    const size_t middle = (first + last) / 2;
    const auto a = signalfit::fitSine(y, first, middle, frequency, rate);
    const auto b = signalfit::fitSine(y, middle, last, frequency, rate);
    const double turn = std::remainder(b.phase - a.phase, 2.0 * signalfit::kPi);
    Tone t;
    t.frequency = frequency + turn * rate / (2.0 * signalfit::kPi * static_cast<double>(middle - first));
    const auto fit = signalfit::fitSine(y, first, last, t.frequency, rate);
    t.amplitude = fit.amplitude;
    t.snrDb = signalfit::toDb(fit.amplitude / std::sqrt(2.0) / std::max(fit.residualRms, 1e-12));
    return t;
}

/// The in-band amplitude of a 1-bit stream's tone, fitted on its +1/-1 values.
inline double dsdToneAmplitude(const std::vector<uint8_t>& bytes, double frequency, double rate)
{
    std::vector<float> bits(bytes.size() * 8);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = (bytes[i / 8] >> (7 - i % 8)) & 1 ? 1.0f : -1.0f;
    return signalfit::fitSine(bits, bits.size() / 10, bits.size(), frequency, rate).amplitude;
}

} // namespace strategytest

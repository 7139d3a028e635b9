#pragma once
// A DSD song for the players' level tests: a stereo DSF of a 1 kHz sine at a quarter of full
// modulation (the right channel a radian later), written by the test-support DSF writer.
#include "tests/support/DsfWriter.h"
#include "tests/support/TestDeltaSigma.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace playertest
{

struct DsfTone {
    static constexpr double kRate = 2822400.0;
    static constexpr double kFrequency = 1000.0;

    bool written = false;
    /// The left channel's samples as +1/-1, to measure the tone's level in the 1-bit stream itself.
    std::vector<float> leftBits;
};

/// Writes `bits` samples of the tone to `file`.
inline DsfTone writeDsfTone(const std::filesystem::path& file, uint64_t bits)
{
    testsupport::DsfSpec spec;
    spec.sampleCount = bits;
    spec.dsd = {testsupport::TestDeltaSigma::sine(DsfTone::kFrequency, 0.25, DsfTone::kRate, bits),
                testsupport::TestDeltaSigma::sine(DsfTone::kFrequency, 0.25, DsfTone::kRate, bits, 1.0)};
    DsfTone tone;
    tone.written = testsupport::writeDsf(file, spec);
    tone.leftBits.resize(bits);
    for (uint64_t i = 0; i < bits; ++i)
        tone.leftBits[i] = (spec.dsd[0][i / 8] >> (7 - i % 8)) & 1 ? 1.0f : -1.0f;
    return tone;
}

} // namespace playertest

#include "engine/dsp/stages/CFscBase.h"

#include "engine/dsp/fir/COversamplingFilterCoeffs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
int64_t limitChannels(uint32_t channels)
{
    return channels < 8u ? int64_t(channels) : 8;
}
} // namespace

CFscBase::CFscBase(uint32_t channels)
    : m_history(limitChannels(channels), kHistorySize), m_channels(limitChannels(channels))
{
    m_coeffs = new COversamplingFilterCoeffs();
    m_coeffs->setAttenuation(100.0);
    m_coeffs->setBesselTerms(15);
    CFscBase::reset();
}

CFscBase::~CFscBase()
{
    freeTables();
}

COversamplingFilterCoeffs* CFscBase::oversamplingCoeffs()
{
    return static_cast<COversamplingFilterCoeffs*>(m_coeffs);
}

void CFscBase::freeTables()
{
    std::free(m_tables);
    std::free(m_reversed);
    m_tables = nullptr;
    m_reversed = nullptr;
    m_phases = 0;
    m_leadingZeros = 0;
}

void CFscBase::reset()
{
    m_history.clear();
    m_writeIndex = 0;
    m_position = 0;
}

const float* CFscBase::getPhaseTable(int64_t p) const
{
    if (m_tables == nullptr || p < 0 || p > m_phases)
        return nullptr;
    return m_tables + p * m_phaseLength;
}

void CFscBase::setupRatio(int32_t taps, int32_t inputRate, int32_t cutoff, int32_t up, int32_t down, double gainDb)
{
    freeTables();
    // At least one phase and a step of at least one: a zero factor would stall the stage.
    const int32_t phases = std::clamp(up, 1, kMaxPhases);
    m_upFactor = phases;
    m_downFactor = std::max(down, 1);

    COversamplingFilterCoeffs* coeffs = oversamplingCoeffs();
    coeffs->setSampleRate(inputRate);
    coeffs->setOversamplingFactor(phases);
    coeffs->setTaps(taps);
    coeffs->setCutoff(cutoff);
    coeffs->setGainDb(gainDb);

    const int64_t n = std::max(taps, 0);
    int64_t perPhase = (n + phases - 1) / phases;
    // Longer phases than the history could not be fed.
    perPhase = std::min<int64_t>(perPhase, kMaxPhaseLength);
    m_phaseLength = (perPhase + 3) & ~int64_t(3);
    m_paddedLength = (m_phaseLength + 7) & ~int64_t(7);
    m_phases = phases;

    const int64_t tables = phases + 1;
    m_tables = static_cast<float*>(std::calloc(size_t(std::max<int64_t>(tables * m_phaseLength, 1)), sizeof(float)));
    const size_t reversedBytes = size_t(std::max<int64_t>(tables * m_paddedLength, 8)) * sizeof(float);
    m_reversed = static_cast<float*>(std::aligned_alloc(32, (reversedBytes + 31) & ~size_t(31)));
    std::memset(m_reversed, 0, reversedBytes);
    // The design is symmetric bit for bit (h(n) and h(N - 1 - n) evaluate the same expressions), so only its
    // first half is evaluated. Phase p takes taps p, p + L, p + 2L, ...; table L takes L, 2L, ...
    std::vector<double> design(size_t(n), 0.0);
    for (int64_t i = 0; i < (n + 1) / 2; ++i)
        design[size_t(i)] = design[size_t(n - 1 - i)] = coeffs->getCoefficient(int32_t(i));
    for (int64_t i = 0; i < n; ++i) {
        const float value = float(design[size_t(i)]);
        for (int64_t p = i % phases, j = i / phases; p <= phases && j >= 0; p += phases, --j) {
            if (j >= m_phaseLength)
                continue;
            m_tables[p * m_phaseLength + j] = value;
            m_reversed[p * m_paddedLength + (m_paddedLength - 1 - j)] = value;
        }
    }
    m_leadingZeros = m_paddedLength;
    for (int64_t p = 0; p < phases; ++p) {
        const float* r = m_reversed + p * m_paddedLength;
        int64_t z = 0;
        while (z < m_leadingZeros && r[z] == 0.0f)
            ++z;
        m_leadingZeros = z;
    }
    reset();
}

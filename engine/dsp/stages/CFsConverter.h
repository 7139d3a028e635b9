#pragma once
// Exact rational rate conversion by L / M.
#include "engine/dsp/stages/CFscBase.h"

namespace firkernels
{
struct Table;
}

class CFsConverter : public CFscBase
{
public:
    explicit CFsConverter(uint32_t channels);
    ~CFsConverter() override;

    void setupRatio(int32_t taps, int32_t inputRate, int32_t cutoff, int32_t up, int32_t down, double gainDb) override;
    int32_t process(float* const* input, float* const* output, int32_t frames) override;

private:
    /// Two whole cycles of outputs from output index o on (position j, phase r), every window stored: each phase
    /// table serves both cycles and two channels at a time.
    void twoCycles(const firkernels::Table& k, float* const* output, int64_t o, uint64_t j, uint64_t r, int64_t base,
                   uint64_t cycle, uint64_t cycleInputs);
};

#pragma once
// Fifth-order delta-sigma modulator with clamped integrators, four channels at once (one per lane).
// Input floats at the DSD rate (full scale +/-1.0), output DSD bytes (first sample in the MSB).
#include "engine/dsp/dsdout/CQuadChDspBase.h"
#include "engine/dsp/dsdout/DeltaSigmaQuadKernels.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CDeltaSigmaModulatorQuad : public CQuadChDspBase
{
public:
    CDeltaSigmaModulatorQuad();
    ~CDeltaSigmaModulatorQuad() override;
    CDeltaSigmaModulatorQuad(const CDeltaSigmaModulatorQuad&) = delete;
    CDeltaSigmaModulatorQuad& operator=(const CDeltaSigmaModulatorQuad&) = delete;

    void resetAll() override;
    /// Integrators, output, overload records and idle offset of the lane back to 0.
    void resetLane(int lane) override;
    /// Processes count rounded down to a multiple of 8 and writes count / 8 bytes per lane.
    int process(const float* const* input, uint8_t* const* output, int count) override;

    /// True when an integrator of the lane reached its clip limit since the last call; clears the record. Safe from
    /// any thread: each process call reports its clipping records as per-lane flags that this call exchanges, and
    /// the records themselves are cleared by the next process call.
    bool checkOverload(int lane);
    /// Starts a small input offset that steers the first integrator towards 0 (only when it is away from 0).
    void setIdleOffset(int lane);
    void clearIdleOffset(int lane);
    bool hasIdleOffset(int lane) const;

    /// Per-lane state, arrays of four floats side by side so that one vector holds all lanes.
    using State = DeltaSigmaQuadState;

private:
    friend class CDeltaSigmaModulatorQuadTestAccess;

    void processPlain(const float* const* input, uint8_t* const* output, int bytes);
    void processWithOffset(const float* const* input, uint8_t* const* output, int bytes);
    /// Processing side: sets the flag of every lane whose records reached a limit.
    void publishOverloads();

    std::unique_ptr<State> state;
    std::atomic<uint32_t> overloaded{0};    // bit k: lane k clipped since the last checkOverload(k)
    std::atomic<uint32_t> clearRequests{0}; // bit k: lane k's records to be cleared before the next block
};

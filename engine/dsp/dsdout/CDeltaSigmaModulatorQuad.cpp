/*
 * Runs four modulator lanes over one shared State, turning each 8 samples into one output byte per
 * lane through a kernel with or without idle offset. Overloads travel through two atomic masks:
 * process raises bits from the peaks, checkOverload takes them and asks for the peaks to be
 * cleared, and the next process call does so. The reset and idle offset methods access the State
 * directly, without synchronisation, so they must not overlap with process.
 */
#include "engine/dsp/dsdout/CDeltaSigmaModulatorQuad.h"

#include <cmath>

namespace
{
constexpr float kIdleOffsetStep = 7.62939453125e-06f; // 2^-17
} // namespace

CDeltaSigmaModulatorQuad::CDeltaSigmaModulatorQuad() : state(std::make_unique<State>(deltaSigmaQuadInitialState())) {}

CDeltaSigmaModulatorQuad::~CDeltaSigmaModulatorQuad() = default;

void CDeltaSigmaModulatorQuad::resetAll()
{
    for (int lane = 0; lane < 4; ++lane)
        resetLane(lane);
}

void CDeltaSigmaModulatorQuad::resetLane(int lane)
{
    if (lane < 0 || lane > 3)
        return;
    State& s = *state;
    s.s1[lane] = s.s2[lane] = s.s3[lane] = s.s4[lane] = s.s5[lane] = 0.0f;
    s.y[lane] = 0.0f;
    s.peak3[lane] = s.peak2[lane] = s.peak1[lane] = 0.0f;
    s.idleOffset[lane] = 0.0f;
    // The masks hold one bit per lane, so the reports and requests of the other lanes survive.
    overloaded.fetch_and(~(1u << lane), std::memory_order_relaxed);
    clearRequests.fetch_and(~(1u << lane), std::memory_order_relaxed);
}

int CDeltaSigmaModulatorQuad::process(const float* const* input, uint8_t* const* output, int count)
{
    // Returning this early leaves pending clear requests in place for the next full block. A count
    // of 20 yields 2 bytes and returns 16; the last 4 samples are not consumed.
    if (count < 8)
        return 0;
    const int bytes = count / 8;
    State& s = *state;
    // Peaks are cleared before the kernel runs, so that those it records in this block are kept.
    const uint32_t clear = clearRequests.exchange(0, std::memory_order_acquire);
    for (int lane = 0; lane < 4; ++lane)
        if ((clear >> lane) & 1u)
            s.peak3[lane] = s.peak2[lane] = s.peak1[lane] = 0.0f;
    // One lane with an offset sends all four through the offset kernel, and that path publishes no
    // overloads.
    if (s.idleOffset[0] == 0.0f && s.idleOffset[1] == 0.0f && s.idleOffset[2] == 0.0f && s.idleOffset[3] == 0.0f) {
        processPlain(input, output, bytes);
        publishOverloads();
    } else {
        processWithOffset(input, output, bytes);
    }
    return bytes * 8;
}

void CDeltaSigmaModulatorQuad::publishOverloads()
{
    State& s = *state;
    uint32_t bits = 0;
    for (int lane = 0; lane < 4; ++lane) {
        if (s.peak3[lane] >= s.limit3High[lane] || s.peak2[lane] >= s.limit2High[lane] ||
            s.peak1[lane] >= s.limit1High[lane])
            bits |= 1u << lane;
    }
    // Bits are added to those not yet read, so an overload stays reported through later quiet
    // blocks.
    if (bits != 0)
        overloaded.fetch_or(bits, std::memory_order_relaxed);
}

bool CDeltaSigmaModulatorQuad::checkOverload(int lane)
{
    if (lane < 0 || lane > 3)
        return false;
    const uint32_t bit = 1u << lane;
    // Fetching and clearing in one atomic step means that a bit published at the same moment is
    // not lost.
    const bool over = (overloaded.fetch_and(~bit, std::memory_order_relaxed) & bit) != 0;
    // Without this request, peaks still at or above their limits would raise the same bit again
    // after the next block.
    if (over)
        clearRequests.fetch_or(bit, std::memory_order_release);
    return over;
}

void CDeltaSigmaModulatorQuad::setIdleOffset(int lane)
{
    if (lane < 0 || lane > 3)
        return;
    State& s = *state;
    // The offset opposes the sign of s1: a value of -0.5 beyond the threshold gives +2^-17. An
    // offset already set keeps its sign until it is cleared.
    if (s.idleOffset[lane] == 0.0f && std::fabs(s.s1[lane]) > s.idleThreshold[lane])
        s.idleOffset[lane] = s.s1[lane] >= 0.0f ? -kIdleOffsetStep : kIdleOffsetStep;
}

void CDeltaSigmaModulatorQuad::clearIdleOffset(int lane)
{
    // Once all four offsets are 0, the next process call returns to the plain kernel.
    if (lane >= 0 && lane <= 3)
        state->idleOffset[lane] = 0.0f;
}

bool CDeltaSigmaModulatorQuad::hasIdleOffset(int lane) const
{
    return lane >= 0 && lane <= 3 && state->idleOffset[lane] != 0.0f;
}

void CDeltaSigmaModulatorQuad::processPlain(const float* const* input, uint8_t* const* output, int bytes)
{
    deltaSigmaQuadKernel()(*state, input, output, bytes, false);
}

void CDeltaSigmaModulatorQuad::processWithOffset(const float* const* input, uint8_t* const* output, int bytes)
{
    deltaSigmaQuadKernel()(*state, input, output, bytes, true);
}

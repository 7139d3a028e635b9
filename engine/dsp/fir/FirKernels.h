#pragma once
// Inner products of the FIR stages, chosen once at run time: AVX-512 when the CPU has it, else AVX2/FMA, else a
// portable SSE2 build. Lengths of the inner products are multiples of 8; the caller pads coefficient tables with
// zeros. Every output lane is summed in the same order whichever entry computes it, so results never depend on
// how a stream is blocked.
#include <cstddef>
#include <cstdint>

namespace firkernels
{

struct Table {
    /// Symmetric filter over the four windows w + t stride (t = 0 .. 3), each w[0 .. taps - 1] with taps = 2h + 1:
    /// out[t] = sum_{j < hPadded} half[j] (w[j] + w[taps - 1 - j]); half[j] must be zero from h on, and the caller
    /// adds the middle tap. Reads up to 8 samples before each window (guard samples).
    void (*foldedDot4)(const float* w, ptrdiff_t stride, size_t taps, const float* half, size_t hPadded, float* out);
    /// out[t] = dot(x[t], c[t], n) for t = 0 .. 3.
    void (*dot4)(const float* const* x, const float* const* c, size_t n, float* out);
    /// out[t] = dot(x[t], c[t / 2], n) for t = 0 .. 7: two windows (two channels) per coefficient table, each table
    /// read once. Every output is the value dot4 gives the same window and table.
    void (*dot8Pairs)(const float* const* x, const float* const* c, size_t n, float* out);
    /// out[t] = dot(x[t], c[t / 4], n) for t = 0 .. 7: four windows per table. Every output is the value dot4 gives
    /// the same window and table.
    void (*dot8Quads)(const float* const* x, const float* const* c, size_t n, float* out);
    /// Symmetric filter of `count` (a multiple of 8) consecutive outputs: y[i] = sum_{k < h} half[k] (x[i + k] +
    /// x[i + taps - 1 - k]) + half[h] x[i + h], with taps = 2h + 1 and half[0 .. h] the first half of the design.
    void (*firBlock)(const float* x, size_t count, size_t taps, const float* half, float* y);
    /// foldedDot4 over `count` windows w + i stride (i < count), out[i] for each: four at a time, the rest one
    /// at a time, every output the same value foldedDot4 gives its window.
    void (*foldedDotRun)(const float* w, ptrdiff_t stride, size_t count, size_t taps, const float* half, size_t hPadded,
                         float* out);
    /// Polyphase interpolation of `count` consecutive inputs by `up` phases: y[i up + p] = sum_{k < len} x[i + k]
    /// rev[p stride + k] (the window of input i starts at x + i; rev holds each phase reversed; len at most
    /// kMaxUpBlockLength, up at most kMaxUpBlockPhases). Reads x[0 .. count + len - 2] only. Each output is a chain
    /// over the even taps plus a chain over the odd ones, in tap order, whichever part of a run it falls in.
    void (*upBlock)(const float* x, size_t count, size_t len, const float* rev, size_t stride, size_t up, float* y);
    const char* name;
};

/// Longest phase and most phases upBlock takes.
constexpr size_t kMaxUpBlockLength = 512;
constexpr size_t kMaxUpBlockPhases = 16;

/// The kernels in use (AVX-512, else AVX2/FMA, when available).
const Table& active();
/// The baseline build, always available.
const Table& portable();
/// The AVX2/FMA build, or null when the CPU lacks it.
const Table* avx2();
/// The AVX-512 build (F, VL, DQ with FMA), or null when the CPU lacks it.
const Table* avx512();
/// For benchmarks and tests: make active() return `table` (null restores the automatic choice).
void overrideKernels(const Table* table);

/// Channels a filter keeps history for: at most 8.
inline int64_t historyChannels(uint32_t channels)
{
    return channels < 8u ? int64_t(channels) : 8;
}

} // namespace firkernels

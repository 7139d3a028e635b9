#pragma once
// Front stages of the "High Quality" paths: one filter stage that takes a source rate outside the fixed-ratio
// tables to a rate their converters take (or straight to the output rate), designed with the tables' quality (a
// 120 dB stop band, unity gain), so that the chain rejects the source's images and aliases as the tables' own
// pairs do. By the source:
// - below the tables (8 to 32 kHz, 64 kHz): an integer oversampler cut off at the source's Nyquist frequency, 96
//   taps per phase (193 taps for a factor of 2, as the tables' own);
// - above them (352.8 and 384 kHz, 705.6 and 768 kHz, DSD512): an integer decimator. Its pass band reaches the
//   band that the rest of the chain keeps, and its stop band starts where the frequencies that it folds onto that
//   band start; when the chain keeps the whole band of the decimated rate, it is the tables' own design (96 taps
//   for each factor, cut off at the decimated rate's Nyquist frequency);
// - with no integer factor between it and a table rate (37.8 kHz): one rational stage L / M cut off at the lower
//   rate's Nyquist frequency, 96 taps per phase for each input sample that an output's step spans.
#include "engine/dsp/converters/FixedRatioStages.h"

#include <cstdint>
#include <optional>
#include <vector>

/// A rate that the rest of a chain takes after the front stage, and the band (Hz, from 0) that it keeps of it.
struct FrontStageTarget {
    uint64_t rate;
    uint64_t band;
};

namespace frontstage
{

constexpr int32_t kTapsPerPhase = 96;
constexpr int32_t kMaxOversampling = 64;
constexpr int32_t kMaxDecimation = 64;
/// Largest rational design: as long as the tables' longest (56449 taps).
constexpr int32_t kMaxRationalTaps = 65537;

/// The front stage from `source` to one of `targets`, tried in this order: the smallest integer factor that
/// oversamples it to a target no higher than `highest`; the smallest integer factor that decimates it to a target
/// (within the decimator's 505 taps); one rational stage to the first target, in the order given, that it reaches
/// with at most 511 phases. The rational stage is tried only when `rational` is set. None when nothing fits.
std::optional<FixedRatioStageDesign> plan(uint64_t source, const std::vector<FrontStageTarget>& targets,
                                          uint64_t highest, bool rational);
/// The decimator by `factor` that keeps `band` Hz of `source` (nullopt when its design exceeds 505 taps).
std::optional<FixedRatioStageDesign> decimator(uint64_t source, int32_t factor, uint64_t band);
/// The rational stage from `source` to `target` (nullopt beyond 511 phases or kMaxRationalTaps).
std::optional<FixedRatioStageDesign> rationalStage(uint64_t source, uint64_t target);
/// The oversampler by `factor`.
FixedRatioStageDesign oversampler(uint64_t source, int32_t factor);
/// Output rate of a stage: input rate x up / down.
uint64_t outputRate(const FixedRatioStageDesign& design);
/// Creates and designs the stage (120 dB stop band, unity gain).
CFirLpfBase* create(const FixedRatioStageDesign& design, uint32_t channels);

} // namespace frontstage

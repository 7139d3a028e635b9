#pragma once
// Stage parameters of the fixed-ratio converters and the factory that creates and designs a stage from them.
#include <cstdint>

class CFirLpfBase;

enum class FixedRatioStageKind { Decimation, Rational, Oversampling };

/// One stage: kind, stage input rate (Hz), up / down factors, taps and cut-off (Hz) per quality row, gain (dB).
struct FixedRatioStageDesign {
    FixedRatioStageKind kind;
    int32_t inputRate;
    int32_t up;
    int32_t down;
    int32_t taps[2];
    int32_t cutoff[2];
    double gainDb;
};

/// Gain of the last stage of the DSD-rate converters: a factor of 2.
constexpr double kTwiceGainDb = 6.020599913279624;
/// Stop-band attenuation of row 0 and row 1 designs, and of the redesigned roll-off stages.
constexpr double kRowAttenuationDb[2] = {120.0, 144.0};
constexpr double kRolloffAttenuationDb = 138.0;

/// Creates the stage for `channels`, sets the row's attenuation and designs it. Rows other than 1 use row 0.
CFirLpfBase* createFixedRatioStage(const FixedRatioStageDesign& design, uint32_t channels, int32_t row);
/// Designs an existing stage again (row 0 values) at the given attenuation.
void redesignFixedRatioStage(CFirLpfBase* stage, const FixedRatioStageDesign& design, double attenuationDb);

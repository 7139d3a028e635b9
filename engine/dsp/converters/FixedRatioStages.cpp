#include "engine/dsp/converters/FixedRatioStages.h"

#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/stages/CFsConverter.h"
#include "engine/dsp/stages/COversamplingFilter.h"

namespace
{

void design(CFirLpfBase* stage, const FixedRatioStageDesign& d, int row, double attenuationDb)
{
    stage->setAttenuation(attenuationDb);
    switch (d.kind) {
    case FixedRatioStageKind::Decimation:
        static_cast<CDecimationFilter*>(stage)->setupDecimation(d.taps[row], d.inputRate, d.cutoff[row], d.down,
                                                                d.gainDb);
        break;
    case FixedRatioStageKind::Rational:
        static_cast<CFsConverter*>(stage)->setupRatio(d.taps[row], d.inputRate, d.cutoff[row], d.up, d.down, d.gainDb);
        break;
    case FixedRatioStageKind::Oversampling:
        static_cast<COversamplingFilter*>(stage)->init(d.taps[row], d.inputRate, d.cutoff[row], d.up, d.gainDb);
        break;
    }
}

} // namespace

CFirLpfBase* createFixedRatioStage(const FixedRatioStageDesign& d, uint32_t channels, int32_t row)
{
    const int r = row == 1 ? 1 : 0;
    CFirLpfBase* stage = nullptr;
    switch (d.kind) {
    case FixedRatioStageKind::Decimation:
        stage = new CDecimationFilter(channels);
        break;
    case FixedRatioStageKind::Rational:
        stage = new CFsConverter(channels);
        break;
    case FixedRatioStageKind::Oversampling:
        stage = new COversamplingFilter(channels);
        break;
    }
    design(stage, d, r, kRowAttenuationDb[r]);
    return stage;
}

void redesignFixedRatioStage(CFirLpfBase* stage, const FixedRatioStageDesign& d, double attenuationDb)
{
    if (stage != nullptr)
        design(stage, d, 0, attenuationDb);
}

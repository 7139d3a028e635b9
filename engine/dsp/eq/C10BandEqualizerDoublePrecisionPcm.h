#pragma once
// The ten-band equaliser with its ten default band designers.
#include "engine/dsp/eq/C10BandEqualizerDoublePrecision.h"

class C10BandEqualizerDoublePrecisionPcm : public C10BandEqualizerDoublePrecision
{
public:
    C10BandEqualizerDoublePrecisionPcm()
    {
        for (auto& designer : designers)
            designer = new CEqualizerCoefficient();
    }
};

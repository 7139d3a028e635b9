#pragma once
// 2.8MHz to 192kHz with a fast-roll-off last stage.
#include "engine/dsp/converters/CConverter2_8MHz_To_192kHz.h"

class CConverter2_8MHz_To_192kHz_FastRolloff : public CConverter2_8MHz_To_192kHz
{
public:
    /// The parent's stages, then stage 2 redesigned at 138 dB (the same for both rows).
    CConverter2_8MHz_To_192kHz_FastRolloff(uint32_t channels, int32_t row);
    ~CConverter2_8MHz_To_192kHz_FastRolloff() override;
};

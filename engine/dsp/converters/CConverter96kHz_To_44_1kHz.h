#pragma once
// Fixed-ratio converter 96kHz to 44.1kHz.
#include "engine/dsp/converters/CConverterPcmOutput1xStageDspBase.h"

class CConverter96kHz_To_44_1kHz : public CConverterPcmOutput1xStageDspBase
{
public:
    /// Creates and designs the stages; row 0 uses 120 dB designs, row 1 the longer 144 dB ones.
    CConverter96kHz_To_44_1kHz(uint32_t channels, int32_t row);
    ~CConverter96kHz_To_44_1kHz() override;
};

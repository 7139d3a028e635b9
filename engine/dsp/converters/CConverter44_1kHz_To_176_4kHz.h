#pragma once
// Fixed-ratio converter 44.1kHz to 176.4kHz.
#include "engine/dsp/converters/CConverterPcmOutput2xStageDspBase.h"

class CConverter44_1kHz_To_176_4kHz : public CConverterPcmOutput2xStageDspBase
{
public:
    /// Creates and designs the stages; row 0 uses 120 dB designs, row 1 the longer 144 dB ones.
    CConverter44_1kHz_To_176_4kHz(uint32_t channels, int32_t row);
    ~CConverter44_1kHz_To_176_4kHz() override;
};

#pragma once
// Fixed-ratio converter 88.2kHz to 48kHz.
#include "engine/dsp/converters/CConverterPcmOutput1xStageDspBase.h"

class CConverter88_2kHz_To_48kHz : public CConverterPcmOutput1xStageDspBase
{
public:
    /// Creates and designs the stages; row 0 uses 120 dB designs, row 1 the longer 144 dB ones.
    CConverter88_2kHz_To_48kHz(uint32_t channels, int32_t row);
    ~CConverter88_2kHz_To_48kHz() override;
};

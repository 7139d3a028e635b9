#pragma once
// Fixed-ratio converter 48kHz to 88.2kHz.
#include "engine/dsp/converters/CConverterPcmOutput1xStageDspBase.h"

class CConverter48kHz_To_88_2kHz : public CConverterPcmOutput1xStageDspBase
{
public:
    /// Creates and designs the stages; row 0 uses 120 dB designs, row 1 the longer 144 dB ones.
    CConverter48kHz_To_88_2kHz(uint32_t channels, int32_t row);
    ~CConverter48kHz_To_88_2kHz() override;
};

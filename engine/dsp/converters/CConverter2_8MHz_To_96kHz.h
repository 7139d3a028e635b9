#pragma once
// Fixed-ratio converter 2.8MHz to 96kHz.
#include "engine/dsp/converters/CConverterPcmOutput3xStageDspBase.h"

class CConverter2_8MHz_To_96kHz : public CConverterPcmOutput3xStageDspBase
{
public:
    /// Creates and designs the stages; row 0 uses 120 dB designs, row 1 the longer 144 dB ones.
    CConverter2_8MHz_To_96kHz(uint32_t channels, int32_t row);
    ~CConverter2_8MHz_To_96kHz() override;
};

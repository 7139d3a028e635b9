#pragma once
// Fixed-ratio converter 5.6MHz to 48kHz.
#include "engine/dsp/converters/CConverterPcmOutput3xStageDspBase.h"

class CConverter5_6MHz_To_48kHz : public CConverterPcmOutput3xStageDspBase
{
public:
    /// Creates and designs the stages; row 0 uses 120 dB designs, row 1 the longer 144 dB ones.
    CConverter5_6MHz_To_48kHz(uint32_t channels, int32_t row);
    ~CConverter5_6MHz_To_48kHz() override;
};

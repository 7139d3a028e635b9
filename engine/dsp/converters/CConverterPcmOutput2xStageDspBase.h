#pragma once
// A converter of two stages chained through a 1024-sample intermediate buffer.
#include "engine/dsp/converters/CConverterPcmOutputStageChainDspBase.h"

class CConverterPcmOutput2xStageDspBase : public CConverterPcmOutputStageChainDspBase<2>
{
public:
    explicit CConverterPcmOutput2xStageDspBase(uint32_t channels) : CConverterPcmOutputStageChainDspBase<2>(channels) {}
    ~CConverterPcmOutput2xStageDspBase() override = default;
};

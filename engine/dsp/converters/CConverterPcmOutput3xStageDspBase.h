#pragma once
// A converter of three stages chained through a 1024-sample intermediate buffer.
#include "engine/dsp/converters/CConverterPcmOutputStageChainDspBase.h"

class CConverterPcmOutput3xStageDspBase : public CConverterPcmOutputStageChainDspBase<3>
{
public:
    explicit CConverterPcmOutput3xStageDspBase(uint32_t channels) : CConverterPcmOutputStageChainDspBase<3>(channels) {}
    ~CConverterPcmOutput3xStageDspBase() override = default;
};

#pragma once
// Common part of the fixed-ratio converters: factors, latency and reset.
#include <cstdint>

class CConverterDspBase
{
public:
    explicit CConverterDspBase(uint32_t channels) : m_channels(channels) {}
    virtual ~CConverterDspBase() = default;
    CConverterDspBase(const CConverterDspBase&) = delete;
    CConverterDspBase& operator=(const CConverterDspBase&) = delete;

    /// Product of the stages' down factors.
    virtual int32_t getDownFactor() const = 0;
    /// Product of the stages' up factors.
    virtual int32_t getUpFactor() const = 0;
    /// Group delay in input samples.
    virtual int64_t getLatency() const = 0;
    /// Resets every stage.
    virtual void reset() = 0;

    uint32_t getChannels() const { return m_channels; }

protected:
    uint32_t m_channels;
};

#pragma once
// One equaliser preset: a name, a master gain and ten band gains in dB, each clamped to -12..+12 dB.
#include "platform/foundation/PropertyValue.h"

#include <array>
#include <string>

class VRL10BandEQParameter
{
public:
    static constexpr int bandCount = 10;
    static constexpr float minGain = -12.0f;
    static constexpr float maxGain = 12.0f;

    /// The empty name "" and every gain 0 dB.
    VRL10BandEQParameter() = default;

    const std::string& name() const { return presetName; }
    /// Stores a copy of the name.
    void setName(std::string name) { presetName = std::move(name); }

    float masterGain() const { return master; }
    /// Stores the gain clamped to -12..+12 dB (a value that is not a number counts as 0 dB).
    void setMasterGain(float gain) { master = clampGain(gain); }

    /// The gain of band 0..9; 0 dB for any other index.
    float retrieveEQGain(int band) const;
    /// Stores the gain of band 0..9, clamped like the master gain; other indexes are ignored.
    void setEQGain(float gain, int band);

    /// The record as stored in the user-preset file: "name", "masterGain" and "gain0" to "gain9".
    platform::PropertyValue::Dictionary encode() const;
    /// Reads a stored record through the setters: a missing or non-numeric gain reads as 0 dB, a value out of
    /// range is clamped, a missing name reads as "".
    static VRL10BandEQParameter decode(const platform::PropertyValue::Dictionary& record);

    bool operator==(const VRL10BandEQParameter& other) const = default;

    static float clampGain(float gain);

private:
    std::string presetName;
    float master = 0.0f;
    std::array<float, bandCount> bands{};
};

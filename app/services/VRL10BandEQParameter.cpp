/*
 * Keeps the gains of a preset finite and in range, and turns the preset into a property dictionary
 * and back. The setters pass each value through clampGain, and decode fills a fresh preset through
 * those same setters, so a damaged record cannot bring in an out-of-range gain. encode and decode
 * build the same key names and must change together.
 */
#include "app/services/VRL10BandEQParameter.h"

#include <algorithm>
#include <cmath>

float VRL10BandEQParameter::clampGain(float gain)
{
    // Tested first because std::clamp only compares: comparisons with NaN are false, so NaN would
    // come back unchanged.
    if (std::isnan(gain))
        return 0.0f;
    return std::clamp(gain, minGain, maxGain);
}

float VRL10BandEQParameter::retrieveEQGain(int band) const
{
    if (band < 0 || band >= bandCount)
        return 0.0f;
    return bands[static_cast<size_t>(band)];
}

void VRL10BandEQParameter::setEQGain(float gain, int band)
{
    if (band < 0 || band >= bandCount)
        return;
    bands[static_cast<size_t>(band)] = clampGain(gain);
}

platform::PropertyValue::Dictionary VRL10BandEQParameter::encode() const
{
    platform::PropertyValue::Dictionary record;
    record["name"] = presetName;
    record["masterGain"] = master;
    for (int band = 0; band < bandCount; ++band)
        record["gain" + std::to_string(band)] = bands[static_cast<size_t>(band)];
    return record;
}

VRL10BandEQParameter VRL10BandEQParameter::decode(const platform::PropertyValue::Dictionary& record)
{
    const auto number = [&](const std::string& key) -> float {
        const auto it = record.find(key);
        if (it == record.end() || !it->second.isNumber())
            return 0.0f;
        // For example, a stored 1e300 becomes 1e6 here and then 12 dB in the setter.
        const double value = it->second.toDouble().value_or(0.0);
        // Narrowed only once it lies in float's range; the setters clamp to the designed range.
        return std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, -1.0e6, 1.0e6));
    };
    VRL10BandEQParameter parameter;
    if (const auto it = record.find("name"); it != record.end() && it->second.stringIf() != nullptr)
        parameter.setName(*it->second.stringIf());
    parameter.setMasterGain(number("masterGain"));
    for (int band = 0; band < bandCount; ++band)
        parameter.setEQGain(number("gain" + std::to_string(band)), band);
    return parameter;
}

/*
 * Turns sample rates and times into display texts. Rates are scaled to a unit and cut to whole
 * tenths, while times are split by splitSecondsToHms, rounded to milliseconds and split again.
 * Negative times come out as zero because the split clamps them.
 */
#include "engine/foundation/util/FormatHelpers.h"

#include "engine/foundation/util/SampleHelpers.h"

#include <cmath>

juce::String formatSampleRate(double rate, bool withBlank)
{
    const char* unit = "Hz";
    double scaled = rate;
    if (rate >= 1000000.0) {
        unit = "MHz";
        scaled = rate * 0.000001;
    } else if (rate >= 1000.0) {
        unit = "kHz";
        scaled = rate * 0.001;
    }
    // Truncation toward zero to 32 bits; values out of range are held at the bound instead of overflowing.
    double tenths = std::trunc(scaled * 10.0);
    // Only NaN differs from itself; it is shown as 0.0.
    if (!(tenths == tenths))
        tenths = 0.0;
    tenths = std::min(std::max(tenths, -2147483647.0), 2147483647.0);
    const int t = static_cast<int>(tenths);
    // For 2822400 Hz, 2.8224 is cut to 28 tenths and printed as "2.8".
    const juce::String number = juce::String::formatted("%d.%d", t / 10, t % 10);
    return withBlank ? number + " " + unit : number + unit;
}

juce::String formatTime(double seconds, int style)
{
    int h = 0, m = 0;
    float s = 0.0f;
    splitSecondsToHms(seconds, h, m, s);
    const float wholeSeconds = std::trunc(s);
    const int ms = static_cast<int>(static_cast<double>((s - wholeSeconds) * 1000.0f) + 0.5);
    const double total = 3600.0 * h + 60.0 * m + static_cast<double>(wholeSeconds) + 0.000001 + ms * 0.001;
    // Rounding can give 1000 ms, and the second split carries it: 59.9996 s becomes 60.000001 and
    // prints as one minute.
    splitSecondsToHms(total, h, m, s);
    const int whole = static_cast<int>(s);
    if (style == 1) {
        if (h < 1)
            return juce::String::formatted("%d:%02d", m, whole);
        return juce::String::formatted("%d:%02d:%02d", h, m, whole);
    }
    const int millis = static_cast<int>((s - static_cast<float>(whole)) * 1000.0f);
    return juce::String::formatted("%02d:%02d:%02d.%03d", h, m, whole, millis);
}

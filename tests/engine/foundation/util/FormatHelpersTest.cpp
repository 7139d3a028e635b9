/*
 * Checks the display strings for sample rates and playing times against fixed tables, with the
 * failing input printed beside a mismatch.
 */
#include "engine/foundation/util/FormatHelpers.h"

#include <gtest/gtest.h>

TEST(FormatHelpers, FormatSampleRate)
{
    struct Case {
        double rate;
        bool blank;
        const char* text;
    };
    // Tenths are cut, not rounded: 999999 stays "999.9 kHz". The tenths also saturate at the
    // largest 32-bit int, so 1e30 gives 2147483647 tenths, "214748364.7 MHz".
    const Case cases[] = {
        {44100, true, "44.1 kHz"}, {2822400, true, "2.8 MHz"},      {11289600, true, "11.2 MHz"},
        {96000, true, "96.0 kHz"}, {44100, false, "44.1kHz"},       {999, true, "999.0 Hz"},
        {1000, true, "1.0 kHz"},   {352800, false, "352.8kHz"},     {5644800, false, "5.6MHz"},
        {0, true, "0.0 Hz"},       {88200, true, "88.2 kHz"},       {999999, true, "999.9 kHz"},
        {22.05, false, "22.0Hz"},  {1e30, true, "214748364.7 MHz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSampleRate(c.rate, c.blank), juce::String(c.text)) << c.rate;
}

TEST(FormatHelpers, FormatTime)
{
    struct Case {
        double seconds;
        int style;
        const char* text;
    };
    // Time is rounded to milliseconds before it is split: 59.9996 becomes 60.000 and shows "1:00",
    // while 9.9994 becomes 9.999 and shows "0:09".
    const Case cases[] = {
        {75.4, 1, "1:15"},           {3725.5, 1, "1:02:05"},   {3725.5, 0, "01:02:05.500"}, {59.9996, 1, "1:00"},
        {3599.9999, 1, "1:00:00"},   {0.0, 1, "0:00"},         {0.0, 2, "00:00:00.000"},    {-5.0, 1, "0:00"},
        {61.25, 3, "00:01:01.250"},  {36000.0, 1, "10:00:00"}, {9.9994, 1, "0:09"},         {9.0006, 0, "00:00:09.001"},
        {9.0004, 0, "00:00:09.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatTime(c.seconds, c.style), juce::String(c.text)) << c.seconds << " style " << c.style;
}

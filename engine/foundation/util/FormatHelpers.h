#pragma once
// Texts of sample rates and times for the screens.
#include <juce_core/juce_core.h>

/// "44.1 kHz", "2.8 MHz", "999.0 Hz": one decimal, truncated; no blank when withBlank is false.
juce::String formatSampleRate(double rate, bool withBlank);
/// Style 1: "m:ss" below an hour, else "h:mm:ss"; other styles "hh:mm:ss.mmm".
juce::String formatTime(double seconds, int style);

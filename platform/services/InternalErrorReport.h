#pragma once
// Internal errors reported to the backend at most once per run per error index.
#include <cstdint>

struct InternalErrorEntry {
    const char* name;
    int32_t code;
};

constexpr int internalErrorCount = 5;

/// The row of the error table for index 0..4; null for any other index.
const InternalErrorEntry* internalErrorEntry(int index);

/// Reports error index (0..4) through VRLCloudReporter unless it was already reported in this run. Other
/// indices are ignored. Safe to call from any thread.
void reportInternalErrorOnce(int index);

/// Forgets which indices were reported (tests only).
void resetInternalErrorReportsForTesting();

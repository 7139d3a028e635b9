#pragma once
// Internal errors reported to the backend at most once per run per error index. The library calls
// reportInternalErrorOnce; the backend reporter of the application services installs itself as the receiver, so
// that this layer never links upward.
#include <cstdint>
#include <functional>
#include <string>

struct InternalErrorEntry {
    const char* name;
    int32_t code;
};

constexpr int internalErrorCount = 5;

/// The row of the error table for index 0..4; null for any other index.
const InternalErrorEntry* internalErrorEntry(int index);

/// Reports error index (0..4) to the installed receiver unless it was already reported in this run; without a
/// receiver the report is dropped and the index still counts as reported. Other indices are ignored. Safe to call
/// from any thread; never throws.
void reportInternalErrorOnce(int index);

/// Receives an internal error's name and code.
using InternalErrorReceiver = std::function<void(const std::string& name, int32_t code)>;

/// Installs the receiver of internal errors (an empty function removes it). Thread-safe.
void setInternalErrorReceiver(InternalErrorReceiver receiver);

/// Forgets which indices were reported (tests only).
void resetInternalErrorReportsForTesting();

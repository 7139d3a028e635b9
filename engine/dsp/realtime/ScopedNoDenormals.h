#pragma once
// Flush-to-zero and denormals-are-zero for the calling thread while the object lives. Recursive filters whose
// input falls silent decay into denormal numbers, which cost the processor up to a hundred times more per
// operation; the render and player threads (and any tool or benchmark that runs the chain) hold one of these
// around their processing loop. The previous mode is restored on destruction, on the same thread.
#include <cstdint>

class ScopedNoDenormals
{
public:
    ScopedNoDenormals() noexcept;
    ~ScopedNoDenormals() noexcept;
    ScopedNoDenormals(const ScopedNoDenormals&) = delete;
    ScopedNoDenormals& operator=(const ScopedNoDenormals&) = delete;

    /// True when the calling thread flushes denormal results to zero.
    static bool isActive() noexcept;

private:
    uint64_t saved = 0;
};

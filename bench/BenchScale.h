#pragma once
// Every benchmark program also runs once, very briefly, as a ctest so that a broken benchmark is noticed. That run
// sets VIRELO_BENCH_SMOKE; benchmarks whose fixtures take long to make (thousands of files, half-hour files) then
// make small ones. The figures of a smoke run mean nothing.
#include <cstdlib>

inline bool benchIsSmokeRun()
{
    const char* smoke = std::getenv("VIRELO_BENCH_SMOKE");
    return smoke != nullptr && *smoke != '\0';
}

/// `full` in a real run, `smoke` in the smoke run.
template <typename T> inline T benchSize(T full, T smoke)
{
    return benchIsSmokeRun() ? smoke : full;
}

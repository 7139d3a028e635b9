#pragma once
// Turns floats back into the DSD bits they carry (1 for a value that is not negative), two bytes late.
#include <cstdint>
#include <memory>

class CDirectDsdGenerator
{
public:
    CDirectDsdGenerator();
    ~CDirectDsdGenerator();
    CDirectDsdGenerator(const CDirectDsdGenerator&) = delete;
    CDirectDsdGenerator& operator=(const CDirectDsdGenerator&) = delete;

    /// On a change, stores the flag and restarts the two-byte history with silence; returns the flag.
    bool setMuted(bool flag);
    bool isMuted() const { return muted; }
    /// count bits (a multiple of 8) from count floats; silence while muted.
    void generate(const float* input, uint8_t* output, int count);

private:
    std::unique_ptr<uint8_t[]> history;
    uint32_t counter;
    bool muted;
};

#pragma once
// A small second-order delta-sigma modulator for tests: turns an analytic signal into real 1-bit
// content, packed 8 samples per byte with the earliest sample in the most significant bit.
#include <cstdint>
#include <vector>

namespace testsupport
{

class TestDeltaSigma
{
public:
    /// Feeds one input sample (full scale +/-1.0, keep it below about 0.5) and returns the output bit.
    int step(double x);
    void reset();

    /// A sine of the given frequency and amplitude, `bits` samples at `rate`, packed MSB first.
    /// The phase (radians) lets two channels differ.
    static std::vector<uint8_t> sine(double frequencyHz, double amplitude, double rate, uint64_t bits,
                                     double phase = 0.0);

private:
    double integrator1 = 0.0;
    double integrator2 = 0.0;
    int lastBit = 0;
};

/// Average of the +1/-1 values of the bits [first, first + count) of MSB-first bytes.
double dsdMean(const std::vector<uint8_t>& bytes, uint64_t first, uint64_t count);

/// Reverses the bit order of every byte (MSB-first <-> LSB-first).
std::vector<uint8_t> reverseBits(const std::vector<uint8_t>& bytes);
uint8_t reverseBits(uint8_t b);

} // namespace testsupport

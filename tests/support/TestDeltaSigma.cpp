#include "tests/support/TestDeltaSigma.h"

#include <cmath>

namespace testsupport
{

int TestDeltaSigma::step(double x)
{
    // Classic second-order loop: two integrators fed back from the quantised output.
    const double y = lastBit ? 1.0 : -1.0;
    integrator1 += x - y;
    integrator2 += integrator1 - y;
    lastBit = integrator2 >= 0.0 ? 1 : 0;
    return lastBit;
}

void TestDeltaSigma::reset()
{
    integrator1 = integrator2 = 0.0;
    lastBit = 0;
}

std::vector<uint8_t> TestDeltaSigma::sine(double frequencyHz, double amplitude, double rate, uint64_t bits,
                                          double phase)
{
    std::vector<uint8_t> out((bits + 7) / 8, 0);
    TestDeltaSigma mod;
    const double w = 2.0 * M_PI * frequencyHz / rate;
    for (uint64_t i = 0; i < bits; ++i) {
        if (mod.step(amplitude * std::sin(w * static_cast<double>(i) + phase)))
            out[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
    }
    // Unused trailing bits of the last byte: alternate like the silence pattern.
    for (uint64_t i = bits; i < out.size() * 8; ++i)
        if (0x96 & (0x80u >> (i % 8)))
            out[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
    return out;
}

double dsdMean(const std::vector<uint8_t>& bytes, uint64_t first, uint64_t count)
{
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (uint64_t i = first; i < first + count; ++i)
        sum += (bytes[i / 8] & (0x80u >> (i % 8))) ? 1.0 : -1.0;
    return sum / static_cast<double>(count);
}

uint8_t reverseBits(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r |= static_cast<uint8_t>(0x80u >> i);
    return r;
}

std::vector<uint8_t> reverseBits(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = reverseBits(bytes[i]);
    return out;
}

} // namespace testsupport

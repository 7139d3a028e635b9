#include "engine/foundation/readers/CAiffFormat.h"

#include <cstring>

CAiffFormat::CAiffFormat()
{
    reset();
}

CAiffFormat::~CAiffFormat() = default;

void CAiffFormat::reset()
{
    static const uint8_t rate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    std::memcpy(formId, "FORM", 4);
    formSize = 46;
    std::memcpy(formType, "AIFF", 4);
    std::memcpy(commId, "COMM", 4);
    commSize = 18;
    channels = 2;
    sampleFrames = 0;
    sampleSize = 16;
    std::memcpy(sampleRate, rate44100, 10);
    std::memcpy(ssndId, "SSND", 4);
    ssndSize = 8;
    ssndOffset = 0;
    ssndBlockSize = 0;
}

uint32_t CAiffFormat::getFrameBytes() const
{
    return (sampleSize / 8u) * channels;
}

uint32_t CAiffFormat::getSampleRate() const
{
    // Sign 0 and a biased exponent of 0x4000 + b1 (b1 <= 28) cover 2 <= rate < 2^30; the top 32 bits of the
    // mantissa shifted right by 30 - b1 give the integer part.
    if (sampleRate[0] != 0x40 || sampleRate[1] > 28)
        return 0;
    const uint32_t mantissa = (uint32_t{sampleRate[2]} << 24) | (uint32_t{sampleRate[3]} << 16) |
                              (uint32_t{sampleRate[4]} << 8) | uint32_t{sampleRate[5]};
    return mantissa >> (30 - sampleRate[1]);
}

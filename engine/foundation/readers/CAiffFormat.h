#pragma once
// The parsed header of an AIFF or AIFF-C file: the FORM header, the "COMM" values (with the sample rate kept as
// its stored 80-bit extended bytes) and the "SSND" header.
#include <cstdint>

class CAiffFormat
{
public:
    CAiffFormat();
    virtual ~CAiffFormat();

    /// Restores the defaults (16-bit stereo at 44100 Hz, no frames).
    void reset();
    /// (sample size / 8) x channels.
    uint32_t getFrameBytes() const;
    /// The 80-bit extended rate as a whole number of Hz; 0 for rates below 2 Hz, of 2^30 Hz and more, or
    /// not a positive normal number.
    uint32_t getSampleRate() const;

    char formId[4];
    uint64_t formSize;
    char formType[4];
    char commId[4];
    uint64_t commSize;
    uint16_t channels;
    uint64_t sampleFrames;
    uint16_t sampleSize;
    uint8_t sampleRate[10];
    char ssndId[4];
    uint64_t ssndSize;
    uint64_t ssndOffset;
    uint64_t ssndBlockSize;
};

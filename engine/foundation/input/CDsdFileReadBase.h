#pragma once
#include "engine/foundation/input/CAudioFileReadBase.h"

/// Base of the DSD readers (DSF, DSDIFF, WSD): 1 bit per sample; counts and offsets in bits.
class CDsdFileReadBase : public CAudioFileReadBase
{
public:
    CDsdFileReadBase();
    ~CDsdFileReadBase() override;

    uint32_t getBitsPerSample() override;

    /// Reads DSD bytes (most significant bit first) into byte planes; bits and bitOffset in bits.
    /// Returns the bits delivered.
    virtual int64_t readFramesRaw(uint8_t* const* planes, int64_t bits, int64_t bitOffset) = 0;
    /// Reads bits expanded to +1.0 / -1.0 floats (one float per bit); returns the bits delivered.
    virtual int64_t readFramesFloat(float* const* planes, int64_t bits, int64_t bitOffset) = 0;

    /// The view's DSD and float reads lead to readFramesRaw and readFramesFloat; readInt32 keeps the
    /// zero-filling default.
    int64_t readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset) override;
    int64_t readFloat(float* const* planes, int64_t bits, int64_t bitOffset) override;

protected:
    /// DSD is read in whole bytes: a seek lands on the byte that holds the frame.
    int64_t seekTarget(int64_t frame) override;
};

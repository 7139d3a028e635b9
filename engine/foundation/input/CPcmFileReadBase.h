#pragma once
#include "engine/foundation/input/CAudioFileReadBase.h"

/// Base of the PCM readers (WAV, BWF, AIFF, AIFF-C, FLAC, system-decoded, media-library).
class CPcmFileReadBase : public CAudioFileReadBase
{
public:
    CPcmFileReadBase();
    ~CPcmFileReadBase() override;

    /// Reads frames into left-justified 32-bit integer planes; returns the frames delivered.
    virtual int64_t readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset) = 0;
    /// Reads frames into float planes (full scale 1.0); returns the frames delivered.
    virtual int64_t readFramesFloat(float* const* planes, int64_t frames, int64_t offset) = 0;

    /// The view's integer and float reads lead to readFramesRaw and readFramesFloat.
    int64_t readInt32(int32_t* const* planes, int64_t frames, int64_t offset) override;
    int64_t readFloat(float* const* planes, int64_t frames, int64_t offset) override;
};

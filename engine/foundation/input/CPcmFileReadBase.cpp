/*
 * Forwards the generic integer and float block reads to the two methods a PCM reader implements,
 * passing counts and offsets unchanged.
 */
#include "engine/foundation/input/CPcmFileReadBase.h"

CPcmFileReadBase::CPcmFileReadBase() = default;
CPcmFileReadBase::~CPcmFileReadBase() = default;

int64_t CPcmFileReadBase::readInt32(int32_t* const* planes, int64_t frames, int64_t offset)
{
    return readFramesRaw(planes, frames, offset);
}

int64_t CPcmFileReadBase::readFloat(float* const* planes, int64_t frames, int64_t offset)
{
    return readFramesFloat(planes, frames, offset);
}

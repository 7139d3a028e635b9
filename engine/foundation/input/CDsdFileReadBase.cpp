/*
 * Leads the DSD and float block reads to the two methods a DSD reader implements, with bit counts
 * unchanged.
 */
#include "engine/foundation/input/CDsdFileReadBase.h"

CDsdFileReadBase::CDsdFileReadBase() = default;
CDsdFileReadBase::~CDsdFileReadBase() = default;

uint32_t CDsdFileReadBase::getBitsPerSample()
{
    return 1;
}

int64_t CDsdFileReadBase::readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset)
{
    return readFramesRaw(planes, bits, bitOffset);
}

int64_t CDsdFileReadBase::readFloat(float* const* planes, int64_t bits, int64_t bitOffset)
{
    return readFramesFloat(planes, bits, bitOffset);
}

int64_t CDsdFileReadBase::seekTarget(int64_t frame)
{
    // Integer division drops the odd bits after the base has chosen: 1003 becomes 1000.
    return CAudioFileReadBase::seekTarget(frame) / 8 * 8;
}

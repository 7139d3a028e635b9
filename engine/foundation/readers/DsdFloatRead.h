#pragma once
// Float reads of the DSD readers, built on their byte reads.
#include "engine/foundation/input/CDsdFileReadBase.h"
#include "engine/foundation/util/DsdHelpers.h"

#include <cstdint>

/// Reads `bits` bits as +1.0 / -1.0 floats: the bytes land at the start of each float plane's target span
/// and are then expanded in place from the last byte backward. Returns the bits delivered.
inline int64_t readDsdFramesAsFloat(CDsdFileReadBase& reader, unsigned channels, float* const* planes, int64_t bits,
                                    int64_t bitOffset)
{
    if (bits <= 0 || bitOffset < 0)
        return 0;
    uint8_t* bytePlanes[2] = {nullptr, nullptr};
    for (unsigned c = 0; c < channels && c < 2; ++c)
        bytePlanes[c] = planes[c] ? reinterpret_cast<uint8_t*>(planes[c] + bitOffset) : nullptr;
    const int64_t result = reader.readFramesRaw(bytePlanes, bits, 0);
    expandDsdToFloat(bytePlanes, planes, static_cast<uint64_t>(bits) / 8, channels, static_cast<uint64_t>(bitOffset));
    return result;
}

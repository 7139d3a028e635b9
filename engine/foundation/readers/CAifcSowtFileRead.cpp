/*
 * Reads AIFF-C files of 16- or 24-bit PCM by reusing the AIFF reader and changing the form type it
 * accepts, the format check and the unpacking. The format check runs at open and sets the
 * byte-order flag that picks the unpacker on later reads.
 */
#include "engine/foundation/readers/CAifcSowtFileRead.h"

#include "engine/foundation/util/SampleHelpers.h"
#include "engine/foundation/util/TextHelpers.h"

CAifcSowtFileRead::CAifcSowtFileRead() = default;

CAifcSowtFileRead::~CAifcSowtFileRead() = default;

const char* CAifcSowtFileRead::getFormatName()
{
    return "AIFF";
}

bool CAifcSowtFileRead::readFormHeader()
{
    return readFormHeaderOfType("AIFC");
}

bool CAifcSowtFileRead::readFormatChunk()
{
    // The base check must run first: it ends just past the ten rate bytes, where the compression
    // type starts, and it fills commSize.
    if (!CAiffFileRead::readFormatChunk())
        return false;
    // The compression type follows the 18 bytes of the plain layout; a shorter chunk has none.
    if (commSize < 22)
        return false;
    char compression[4] = {};
    read(compression, 4);
    if (isFourCC(compression, "sowt")) {
        littleEndian = true;
        return true;
    }
    if (isFourCC(compression, "twos")) {
        // "twos" is two's-complement big-endian PCM, not byte-swapped data.
        littleEndian = false;
        return true;
    }
    return false;
}

void CAifcSowtFileRead::unpackFrames(const uint8_t* buffer, int32_t* const* planes, int64_t n, int64_t planeOffset)
{
    if (littleEndian)
        unpackLittleEndianToInt32(buffer, planes, static_cast<uint64_t>(n), channels, sampleSize,
                                  static_cast<uint64_t>(planeOffset));
    else
        CAiffFileRead::unpackFrames(buffer, planes, n, planeOffset);
}

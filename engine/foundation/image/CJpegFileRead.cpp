/*
 * Supplies the JPEG signature test: the base's open reads ten bytes and isSignature passes them to
 * isJpegData.
 */
#include "engine/foundation/image/CJpegFileRead.h"

#include "engine/foundation/util/PathHelpers.h"

CJpegFileRead::CJpegFileRead() = default;

CJpegFileRead::~CJpegFileRead() = default;

size_t CJpegFileRead::signatureSize() const
{
    return 10;
}

bool CJpegFileRead::isSignature(const uint8_t* bytes, size_t size) const
{
    return isJpegData(bytes, size);
}

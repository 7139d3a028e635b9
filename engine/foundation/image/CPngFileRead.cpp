/*
 * Supplies the PNG signature test: the base's open reads four bytes and isSignature passes them to
 * isPngData.
 */
#include "engine/foundation/image/CPngFileRead.h"

#include "engine/foundation/util/PathHelpers.h"

CPngFileRead::CPngFileRead() = default;

CPngFileRead::~CPngFileRead() = default;

size_t CPngFileRead::signatureSize() const
{
    return 4;
}

bool CPngFileRead::isSignature(const uint8_t* bytes, size_t size) const
{
    return isPngData(bytes, size);
}

/*
 * Owns the buffer that derived readers load a picture into, sized by their own getSize.
 */
#include "engine/foundation/image/CImageFileReadBase.h"

#include <new>

CImageFileReadBase::CImageFileReadBase() = default;

CImageFileReadBase::~CImageFileReadBase() = default;

void CImageFileReadBase::close() {}

void CImageFileReadBase::freeImageData()
{
    imageData.reset();
}

uint64_t CImageFileReadBase::allocateImageData()
{
    freeImageData();
    const uint64_t size = getSize();
    if (size == 0)
        return 0;
    // With nothrow, a size too large for memory ends as 0 rather than as an exception.
    imageData.reset(new (std::nothrow) uint8_t[size]);
    return imageData != nullptr ? size : 0;
}

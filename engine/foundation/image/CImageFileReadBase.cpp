#include "image/CImageFileReadBase.h"

CImageFileReadBase::CImageFileReadBase() = default;

CImageFileReadBase::~CImageFileReadBase() = default;

void CImageFileReadBase::close() {}

void CImageFileReadBase::freeImageData()
{
    imageData.reset();
}

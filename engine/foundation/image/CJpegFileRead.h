#pragma once
// A JPEG file: opens when its first 10 bytes begin FF D8 FF E0 or FF D8 FF E1.
#include "engine/foundation/image/CStandardImageFileReadBase.h"

class CJpegFileRead : public CStandardImageFileReadBase
{
public:
    CJpegFileRead();
    ~CJpegFileRead() override;

protected:
    size_t signatureSize() const override;
    bool isSignature(const uint8_t* bytes, size_t size) const override;
};

#pragma once
// A PNG file: opens when bytes 1 to 3 of its first 4 are "PNG".
#include "engine/foundation/image/CStandardImageFileReadBase.h"

class CPngFileRead : public CStandardImageFileReadBase
{
public:
    CPngFileRead();
    ~CPngFileRead() override;

protected:
    size_t signatureSize() const override;
    bool isSignature(const uint8_t* bytes, size_t size) const override;
};

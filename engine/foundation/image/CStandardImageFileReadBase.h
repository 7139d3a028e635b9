#pragma once
// A picture that is a whole file (JPEG, PNG), recognised by its first bytes.
#include "engine/foundation/image/CImageFileReadBase.h"

#include <cstddef>
#include <memory>

class CBinaryFile64;

class CStandardImageFileReadBase : public CImageFileReadBase
{
public:
    CStandardImageFileReadBase();
    ~CStandardImageFileReadBase() override;

    /// Opens the file and tests its signature; 0 when it passes, else 2.
    int open(const std::wstring& path) override;
    void close() override;
    /// The file's size; 0 when no file is open.
    uint64_t getSize() override;
    int64_t read() override;

protected:
    /// Bytes of the signature read at open.
    virtual size_t signatureSize() const = 0;
    /// True when the first bytes of the file are this format's signature.
    virtual bool isSignature(const uint8_t* bytes, size_t size) const = 0;

    std::unique_ptr<CBinaryFile64> file;
};

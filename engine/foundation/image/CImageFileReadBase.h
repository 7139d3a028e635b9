#pragma once
// Readers that load a picture as raw bytes (JPEG or PNG data, or whatever an audio file embeds); decoding
// the bytes is the caller's business. The bytes stay owned by the reader until the next read, close,
// freeImageData or destruction.
#include <cstdint>
#include <memory>
#include <string>

class CImageFileReadBase
{
public:
    CImageFileReadBase();
    virtual ~CImageFileReadBase();
    CImageFileReadBase(const CImageFileReadBase&) = delete;
    CImageFileReadBase& operator=(const CImageFileReadBase&) = delete;

    /// 0 on success, 2 on failure (the reader is then closed).
    virtual int open(const std::wstring& path) = 0;
    /// Releases what open acquired and the image data; the base releases nothing.
    virtual void close();
    /// Byte size of the picture; 0 when closed or without a picture.
    virtual uint64_t getSize() = 0;
    /// Loads the whole picture into the image data; the number of bytes read.
    virtual int64_t read() = 0;

    /// The bytes of the last read picture; null when none.
    const uint8_t* getImageData() const { return imageData.get(); }
    /// Releases the image data.
    void freeImageData();

protected:
    /// Releases the image data and allocates getSize() bytes for the next picture; that size, or 0 when there
    /// is no picture or no memory for it.
    uint64_t allocateImageData();

    std::unique_ptr<uint8_t[]> imageData;
};

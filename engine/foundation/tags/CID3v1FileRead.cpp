/*
 * Hands a file's last 128 bytes to the inherited parser and keeps the file open only when they
 * hold a trailer.
 */
#include "engine/foundation/tags/CID3v1FileRead.h"

CID3v1FileRead::CID3v1FileRead() = default;

CID3v1FileRead::~CID3v1FileRead()
{
    CBinaryFile64::close();
    reset();
}

int CID3v1FileRead::read(const std::wstring& path)
{
    if (isOpen())
        CBinaryFile64::close();
    // Without this, a failed open would leave the previous file's fields readable.
    reset();
    if (CBinaryFile64::open(path) == -1)
        return 2;
    const int64_t size = getSize();
    if (size >= kTrailerSize && seek(size - kTrailerSize, 0) == size - kTrailerSize) {
        uint8_t trailer[kTrailerSize] = {};
        if (CBinaryFile64::read(trailer, kTrailerSize) == kTrailerSize && parse(trailer))
            return 0;
    }
    CBinaryFile64::close();
    reset();
    return 4;
}

/*
 * Treats a whole file as one picture. open reads signatureSize bytes and lets the derived
 * isSignature decide, closing again on a refusal; read then starts over from offset 0 and loads
 * everything.
 */
#include "engine/foundation/image/CStandardImageFileReadBase.h"

#include "engine/foundation/file/CBinaryFile64.h"

#include <algorithm>
#include <vector>

CStandardImageFileReadBase::CStandardImageFileReadBase() = default;

CStandardImageFileReadBase::~CStandardImageFileReadBase()
{
    CStandardImageFileReadBase::close();
}

int CStandardImageFileReadBase::open(const std::wstring& path)
{
    close();
    file = std::make_unique<CBinaryFile64>();
    if (file->open(path) != -1) {
        std::vector<uint8_t> head(signatureSize());
        const int got = file->read(head.data(), static_cast<int>(head.size()));
        // The count really read is passed on, so isSignature must cope with fewer bytes than
        // signatureSize when the file is short.
        if (got > 0 && isSignature(head.data(), static_cast<size_t>(got)))
            return 0;
    }
    close();
    return 2;
}

void CStandardImageFileReadBase::close()
{
    file.reset();
    freeImageData();
}

uint64_t CStandardImageFileReadBase::getSize()
{
    if (file == nullptr || !file->isOpen())
        return 0;
    const int64_t size = file->getSize();
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

int64_t CStandardImageFileReadBase::read()
{
    const uint64_t size = allocateImageData();
    if (size == 0)
        return 0;
    if (file->seek(0, 0) != 0)
        return 0;
    // The file is read in pieces that fit the binary file's int count.
    uint64_t done = 0;
    while (done < size) {
        // 1u << 30 is 1 GiB, so a 3 GiB file takes at least three rounds.
        const int piece = static_cast<int>(std::min<uint64_t>(size - done, 1u << 30));
        const int got = file->read(imageData.get() + done, piece);
        if (got <= 0)
            break;
        done += static_cast<uint64_t>(got);
    }
    // Less than size when the file ended early or a read failed.
    return static_cast<int64_t>(done);
}

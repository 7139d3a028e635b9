/*
 * Adapts the tag reader to version 2.3 by replacing how the tag header, the flag test and the
 * frame header are handled; the inherited search and text decoding reach these through virtual
 * calls. Link frames carry no encoding byte, so they take a path of their own that reads the data
 * as Latin-1. A tag must have been opened first, since findFrame fails on a closed file.
 */
#include "engine/foundation/tags/CID3v2_3Read.h"

#include "engine/foundation/util/ByteOrder.h"
#include "engine/foundation/util/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace
{
// URL frames are read from at most this many bytes.
constexpr int64_t kMaxUrlBytes = 1023;
} // namespace

CID3v2_3Read::CID3v2_3Read() = default;
CID3v2_3Read::~CID3v2_3Read() = default;

bool CID3v2_3Read::readHeader()
{
    if (!CID3v2Read::readHeader())
        return false;
    if ((flags & 0x40) != 0) {
        // Extended header: a 4-byte size that excludes itself.
        const int64_t extendedSize = static_cast<int64_t>(readUIntBE(4));
        // With the tag at offset 0 and an extended size of 6, the frames start at 10 + 4 + 6 = 20.
        framesStart = framesStart + 4 + extendedSize;
    }
    return true;
}

bool CID3v2_3Read::framesReadable() const
{
    // Bit 6 is the extended header here; only unsynchronisation hides the frames.
    return (flags & 0x80) == 0;
}

bool CID3v2_3Read::readFrameHeader(FrameHeader& header)
{
    uint8_t b[10] = {};
    const int64_t start = tell();
    read(b, sizeof(b));
    header = FrameHeader{};
    std::memcpy(header.id, b, 4);
    // Unlike the tag size, this is a plain 32-bit number: 00 00 01 00 means 256.
    header.size = static_cast<int64_t>(readBigEndianInt(b + 4, 4));
    header.statusFlags = b[8];
    header.formatFlags = b[9];
    header.dataStart = start + 10;
    header.end = std::min(header.dataStart + header.size, tagEnd);
    return true;
}

size_t CID3v2_3Read::readLatin1TextFrame(wchar_t* buffer, size_t size, const char* id)
{
    if (buffer != nullptr && size > 0)
        std::wmemset(buffer, L'\0', size);
    if (buffer == nullptr || size == 0 || !findFrame(id, true))
        return 0;
    FrameHeader header;
    readFrameHeader(header);
    if (header.formatFlags != 0)
        return 0;
    const int64_t n = std::clamp<int64_t>(header.end - header.dataStart, 0, kMaxUrlBytes);
    // The last byte stays zero and terminates a link of 1023 bytes.
    char raw[kMaxUrlBytes + 1] = {};
    if (n > 0)
        read(raw, static_cast<int>(n));
    return latin1ToWide(raw, buffer, size);
}

size_t CID3v2_3Read::getPublisher(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TPUB");
}
size_t CID3v2_3Read::getIsrc(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TSRC");
}
size_t CID3v2_3Read::getFileUrl(wchar_t* b, size_t s)
{
    return readLatin1TextFrame(b, s, "WOAF");
}
size_t CID3v2_3Read::getArtistUrl(wchar_t* b, size_t s)
{
    return readLatin1TextFrame(b, s, "WOAR");
}
size_t CID3v2_3Read::getPublisherUrl(wchar_t* b, size_t s)
{
    return readLatin1TextFrame(b, s, "WPUB");
}

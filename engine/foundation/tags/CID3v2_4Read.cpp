/*
 * Reads the parts of an ID3v2.4 tag that its base class handles differently: the optional extended
 * header, the ten-byte frame header, and the date and time. The two header steps work on positions
 * in the tag, pushing framesStart past the extended header and holding a frame's end at tagEnd.
 * Date and time are two views of one TDRC text, cut apart by a shared function.
 */
#include "engine/foundation/tags/CID3v2_4Read.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace
{

// Copies the parts of the recording time "yyyy-MM-ddTHH:mm:ss" that the text holds into a mask.
size_t composeFromRecordingTime(const wchar_t* recorded, size_t length, bool wantTime, wchar_t* buffer, size_t size)
{
    // Blanks stand for missing parts, so "2004-05" gives "2004-05-  " and an empty text gives the
    // bare mask.
    wchar_t date[11] = L"    -  -  ";
    wchar_t time[9] = L"  :  :  ";
    auto take = [&](wchar_t* dst, size_t at, size_t from, size_t needed) {
        // needed is from + 2, so a part is taken only when both of its characters lie within
        // length.
        if (length >= needed)
            for (size_t i = 0; i < 2; ++i)
                dst[at + i] = recorded[from + i];
    };
    if (length >= 4)
        std::wmemcpy(date, recorded, 4);
    take(date, 5, 5, 7);
    take(date, 8, 8, 10);
    take(time, 0, 11, 13);
    take(time, 3, 14, 16);
    take(time, 6, 17, 19);
    const wchar_t* text = wantTime ? time : date;
    if (buffer == nullptr || size == 0)
        return 0;
    std::wmemset(buffer, L'\0', size);
    const size_t n = std::min(std::wcslen(text), size - 1);
    std::wmemcpy(buffer, text, n);
    return n;
}

} // namespace

CID3v2_4Read::CID3v2_4Read() = default;
CID3v2_4Read::~CID3v2_4Read() = default;

bool CID3v2_4Read::readHeader()
{
    if (!CID3v2Read::readHeader())
        return false;
    if ((flags & 0x40) != 0) {
        // Extended header: a syncsafe size that includes its own 4 bytes.
        uint8_t b[4] = {};
        read(b, 4);
        const int64_t extendedSize = syncsafeValue(b);
        // At least the four size bytes are skipped, even when the stored size is smaller.
        framesStart = framesStart + std::max<int64_t>(extendedSize, 4);
    }
    return true;
}

bool CID3v2_4Read::readFrameHeader(FrameHeader& header)
{
    uint8_t b[10] = {};
    const int64_t start = tell();
    read(b, sizeof(b));
    header = FrameHeader{};
    std::memcpy(header.id, b, 4);
    header.size = syncsafeValue(b + 4);
    header.statusFlags = b[8];
    header.formatFlags = b[9];
    header.dataStart = start + 10;
    // A size that runs past the tag is cut here, so the frame's end never exceeds tagEnd.
    header.end = std::min(header.dataStart + header.size, tagEnd);
    return true;
}

size_t CID3v2_4Read::getDate(wchar_t* buffer, size_t size)
{
    wchar_t recorded[24] = {};
    const size_t length = readTextFrame(recorded, 24, "TDRC");
    return composeFromRecordingTime(recorded, length, false, buffer, size);
}

size_t CID3v2_4Read::getTime(wchar_t* buffer, size_t size)
{
    wchar_t recorded[24] = {};
    const size_t length = readTextFrame(recorded, 24, "TDRC");
    return composeFromRecordingTime(recorded, length, true, buffer, size);
}

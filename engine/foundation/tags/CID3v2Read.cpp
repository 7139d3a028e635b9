/*
 * Finds frames by walking the tag from header to header and turns their contents into wide text or
 * picture bytes. A successful open() has to come first, because it sets the frame bounds that the
 * search relies on. A text getter typically passes its identifier to readTextFrame or
 * readUserTextFrame, which let findFrame stop at the matching header, read that header again and
 * decode the data behind it. These steps share one file position, so each starts where the
 * previous one left it. Header parsing goes through virtual methods, so readers of later versions
 * can reuse the search and the decoding.
 */
#include "engine/foundation/tags/CID3v2Read.h"

#include "engine/foundation/tags/CID3v1.h"
#include "engine/foundation/tags/CID3v2_4Read.h"
#include "engine/foundation/util/ByteOrder.h"
#include "engine/foundation/util/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace
{

// Text frames are decoded from at most this many bytes.
constexpr int64_t kMaxTextBytes = 511;
// User text descriptions are compared over at most this many characters.
constexpr size_t kMaxDescriptionChars = 127;

void clearBuffer(wchar_t* buffer, size_t size)
{
    if (buffer != nullptr && size > 0)
        std::wmemset(buffer, L'\0', size);
}

// Copies a composed text into the caller's buffer, cut to size - 1 characters.
size_t copyOut(const wchar_t* text, wchar_t* buffer, size_t size)
{
    // Clearing comes first, so text must not point into buffer. It also supplies the terminator,
    // since at most size - 1 characters are copied afterwards.
    clearBuffer(buffer, size);
    if (buffer == nullptr || size == 0)
        return 0;
    const size_t n = std::min(std::wcslen(text), size - 1);
    std::wmemcpy(buffer, text, n);
    return n;
}

// Decodes UTF-16 code units given as bytes in the stated order, up to the first zero unit. When the bytes
// were cut short, a trailing high surrogate (half of a pair) is dropped so that the text stays valid.
size_t decodeUtf16(const uint8_t* bytes, size_t byteCount, bool bigEndianUnits, bool wasCut, wchar_t* buffer,
                   size_t size)
{
    // 511 bytes hold 255 whole units, so 256 places suffice; the loop condition ignores an odd
    // last byte.
    uint16_t units[kMaxTextBytes / 2 + 1] = {};
    size_t count = 0;
    bool terminated = false;
    for (size_t i = 0; i + 1 < byteCount && count < sizeof(units) / sizeof(units[0]); i += 2) {
        const uint16_t u =
            bigEndianUnits ? uint16_t((bytes[i] << 8) | bytes[i + 1]) : uint16_t(bytes[i] | (bytes[i + 1] << 8));
        if (u == 0) {
            terminated = true;
            break;
        }
        units[count++] = u;
    }
    // A unit such as D83D at the end of cut bytes has lost its partner. In an uncut text, or one
    // ended by a zero unit, nothing is dropped.
    if (!terminated && wasCut && count > 0 && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF)
        --count;
    if (count == 0)
        return 0;
    return utf16ToWideViaNSString(units, count, buffer, size);
}

// Length of a UTF-8 text that was cut after n bytes, shortened so that it ends on a character boundary.
size_t utf8BoundaryLength(const uint8_t* bytes, size_t n)
{
    // Find the start of the last (possibly incomplete) sequence.
    size_t start = n;
    size_t back = 0;
    // With n = 511 and bytes ending in E2 82, the loop steps over 82; the lead byte E2 needs three
    // bytes but has two, so 509 is returned. When the last sequence is complete, n comes back
    // unchanged.
    while (start > 0 && back < 4 && (bytes[start - 1] & 0xC0) == 0x80) {
        --start;
        ++back;
    }
    if (start == 0)
        return n;
    const uint8_t lead = bytes[start - 1];
    size_t need = 1;
    if ((lead & 0xE0) == 0xC0)
        need = 2;
    else if ((lead & 0xF0) == 0xE0)
        need = 3;
    else if ((lead & 0xF8) == 0xF0)
        need = 4;
    const size_t have = n - (start - 1);
    return have < need ? start - 1 : n;
}

// Version 2.2 frame identifiers and the version 2.3 identifiers that replaced them. Frames are renamed when
// their header is read, so that every getter looks for one identifier whatever the tag's version.
struct IdentifierPair {
    const char* v22;
    const char* v23;
};
// The table is searched from front to back, so the order of its rows is free. A four-character
// identifier without a row here is not found in a version 2.2 tag.
constexpr IdentifierPair kVersion22Identifiers[] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"}, {"EQU", "EQUA"},
    {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"LNK", "LINK"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"PIC", "APIC"},
    {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"},
    {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCP", "TCMP"}, {"TCR", "TCOP"}, {"TDA", "TDAT"},
    {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"},
    {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"},
    {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"},
    {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TS2", "TSO2"}, {"TSA", "TSOA"},
    {"TSC", "TSOC"}, {"TSI", "TSIZ"}, {"TSP", "TSOP"}, {"TSS", "TSSE"}, {"TST", "TSOT"}, {"TT1", "TIT1"},
    {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"},
    {"ULT", "USLT"}, {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"},
    {"WPB", "WPUB"}, {"WXX", "WXXX"},
};

// Writes the version 2.3 identifier of a version 2.2 frame into id (5 characters); an identifier without one
// keeps its three characters, which match no four-character identifier looked for.
void renameVersion22Identifier(const uint8_t* v22, char* id)
{
    for (const auto& pair : kVersion22Identifiers) {
        if (std::memcmp(v22, pair.v22, 3) == 0) {
            // Only four bytes are written here, and three in the fallback below, so id must arrive
            // zeroed to end up terminated.
            std::memcpy(id, pair.v23, 4);
            return;
        }
    }
    std::memcpy(id, v22, 3);
}

bool sameId(const char* a, const char* b)
{
    return std::memcmp(a, b, 4) == 0;
}

} // namespace

CID3v2Read::CID3v2Read() = default;

CID3v2Read::~CID3v2Read()
{
    CBinaryFile64::close();
}

void CID3v2Read::resetHeaderFields()
{
    std::memset(identifier, 0, sizeof(identifier));
    version = 0;
    flags = 0;
    tagSize = 0;
    framesStart = 0;
    tagEnd = 0;
    tagOffset = 0;
    fileSize = 0;
}

int CID3v2Read::open(const std::wstring& path, int64_t offset)
{
    if (isOpen())
        CBinaryFile64::close();
    resetHeaderFields();
    if (CBinaryFile64::open(path) == -1)
        return 2;
    // Set after the reset, which zeroes it, and before readHeader, which seeks to it.
    tagOffset = offset;
    if (readHeader())
        return 0;
    CBinaryFile64::close();
    // After a failure the bounds are zero again, so no values of the rejected tag remain visible
    // through the getters.
    resetHeaderFields();
    return 2;
}

uint64_t CID3v2Read::readUInt(int n)
{
    return readUIntBE(n);
}

bool CID3v2Read::readHeader()
{
    fileSize = getSize();
    // An offset at or past the end cannot hold a header; this also turns away an empty file.
    if (tagOffset < 0 || tagOffset >= fileSize)
        return false;
    if (seek(tagOffset, 0) != tagOffset)
        return false;
    uint8_t header[10] = {};
    read(header, sizeof(header)); // a short read leaves zeros, as at the end of a file
    if (std::memcmp(header, "ID3", 3) != 0)
        return false;
    std::memcpy(identifier, header, 3);
    // The bytes 03 00 give 0x0300, the form that createId3v2Read compares with.
    version = static_cast<uint16_t>(readBigEndianInt(header + 3, 2));
    flags = header[5];
    // Seven bits count in each byte: 00 00 02 01 is 2 * 128 + 1 = 257. The ten header bytes are
    // not part of this size, so the tag end is counted from framesStart.
    tagSize = syncsafeValue(header + 6);
    framesStart = tagOffset + 10;
    // A tag that claims more bytes than the file holds ends with the file.
    tagEnd = std::min(framesStart + tagSize, fileSize);
    return true;
}

bool CID3v2Read::framesReadable() const
{
    // Unsynchronised tags are not decoded; in 2.2, bit 6 marks a compressed tag.
    return (flags & 0x80) == 0 && (flags & 0x40) == 0;
}

bool CID3v2Read::readFrameHeader(FrameHeader& header)
{
    // A 2.2 header has six bytes and no flags, so both flag fields stay zero and the getters'
    // format flag tests pass. The size bytes 00 01 02 give 258. Bytes missing at the end of the
    // file stay zero, which findFrame sees as a size of 0.
    uint8_t b[6] = {};
    const int64_t start = tell();
    read(b, sizeof(b));
    header = FrameHeader{};
    renameVersion22Identifier(b, header.id);
    header.size = static_cast<int64_t>(readBigEndianInt(b + 3, 3));
    header.dataStart = start + 6;
    header.end = std::min(header.dataStart + header.size, tagEnd);
    return true;
}

bool CID3v2Read::findFrame(const char* id, bool fromStart)
{
    // On success the position is on the matching header, not behind it, so the caller has to read
    // the header again. With fromStart false the walk resumes at the current position, which must
    // then be a frame boundary.
    if (!isOpen() || !framesReadable())
        return false;
    if (fromStart)
        seek(framesStart, 0);
    FrameHeader header;
    for (;;) {
        const int64_t position = tell();
        if (position < 0 || position >= tagEnd)
            return false;
        readFrameHeader(header);
        // This test comes before the comparison, so a frame without data is never reported as
        // found. It also means that a round which goes on aims beyond the header it has just read.
        if (header.size == 0)
            return false; // padding
        if (sameId(header.id, id)) {
            seek(position, 0);
            return true;
        }
        // The frame size counts everything after the header, bytes added by format flags included.
        seek(header.dataStart + header.size, 0);
    }
}

size_t CID3v2Read::decodeText(wchar_t* buffer, size_t size, int64_t end)
{
    // The first byte selects the encoding: 0 is Latin-1, 1 is UTF-16 with a byte order mark, 2 is
    // big-endian UTF-16 and 3 is UTF-8; other values give an empty text. The caller passes the
    // frame's clamped end, which keeps the bytes of the next frame out of the text.
    clearBuffer(buffer, size);
    if (buffer == nullptr || size == 0)
        return 0;
    const int64_t position = tell();
    if (position < 0 || position >= end)
        return 0;
    uint8_t encoding = 0;
    read(&encoding, 1);
    int64_t available = end - (position + 1);

    uint8_t mark[2] = {};
    // The mark is taken off here, so it neither counts towards the 511 bytes nor reaches the
    // decoder.
    if (encoding == 1) {
        const int64_t markBytes = std::min<int64_t>(2, available);
        if (markBytes > 0)
            read(mark, static_cast<int>(markBytes));
        available -= markBytes;
    }
    const int64_t n = std::clamp<int64_t>(available, 0, kMaxTextBytes);
    const bool wasCut = available > kMaxTextBytes;
    // The extra byte stays zero and terminates the text even when all 511 bytes are filled.
    uint8_t raw[kMaxTextBytes + 1] = {};
    if (n > 0)
        read(raw, static_cast<int>(n));

    switch (encoding) {
    case 0:
        return latin1ToWide(reinterpret_cast<const char*>(raw), buffer, size);
    case 1: {
        // Only FE FF selects big-endian units; with any other pair the units are read as
        // little-endian.
        const bool bigEndianUnits = mark[0] == 0xFE && mark[1] == 0xFF;
        return decodeUtf16(raw, static_cast<size_t>(n), bigEndianUnits, wasCut, buffer, size);
    }
    case 2:
        return decodeUtf16(raw, static_cast<size_t>(n), true, wasCut, buffer, size);
    case 3: {
        size_t length = static_cast<size_t>(n);
        // A zero within the cut bytes means that the text ended before the cut. Only a text that
        // fills all 511 bytes can have lost part of its last character and goes through
        // utf8BoundaryLength.
        if (wasCut) {
            const size_t textLength = std::strlen(reinterpret_cast<const char*>(raw));
            if (textLength == length)
                length = utf8BoundaryLength(raw, length);
            else
                length = textLength;
            raw[length] = 0;
        }
        return utf8ToWideViaNSString(reinterpret_cast<const char*>(raw), length, buffer, size);
    }
    default:
        return 0;
    }
}

size_t CID3v2Read::readTextFrame(wchar_t* buffer, size_t size, const char* id)
{
    clearBuffer(buffer, size);
    // Only the first frame with the identifier counts: if it carries format flags, the result is
    // empty and no later frame is tried.
    if (!findFrame(id, true))
        return 0;
    FrameHeader header;
    // Reading the header again moves the position to the data, where decodeText expects the
    // encoding byte.
    readFrameHeader(header);
    if (header.formatFlags != 0)
        return 0; // compressed, encrypted or grouped frames are not read
    return decodeText(buffer, size, header.end);
}

size_t CID3v2Read::readUserTextFrame(wchar_t* buffer, size_t size, const char* id, const char* description)
{
    clearBuffer(buffer, size);
    if (buffer == nullptr || size == 0)
        return 0;
    bool fromStart = true;
    FrameHeader header;
    // Frames are tried in file order until a description matches byte for byte, case included.
    // Frames with format flags or an encoding other than 0 are passed over. For "guitarist", a
    // zero byte and "abc", descriptionLength is 9 and the value starts at index 10. A match with
    // an empty value ends the search too.
    while (findFrame(id, fromStart)) {
        fromStart = false;
        readFrameHeader(header);
        // Uses the unclamped size: a frame that claims to reach past the tag leads to a position
        // at or beyond tagEnd, where findFrame gives up.
        const int64_t next = header.dataStart + header.size;
        if (header.formatFlags == 0 && header.dataStart < header.end) {
            uint8_t encoding = 0;
            read(&encoding, 1);
            if (encoding == 0) {
                const int64_t n = std::min<int64_t>(header.end - (header.dataStart + 1), kMaxTextBytes);
                // Two spare zeros are needed: a description that fills all 511 bytes puts the
                // value at index 512, which is still inside the array and reads as empty.
                uint8_t raw[kMaxTextBytes + 2] = {};
                if (n > 0)
                    read(raw, static_cast<int>(n));
                const char* text = reinterpret_cast<const char*>(raw);
                const size_t descriptionLength = std::strlen(text);
                const std::string frameDescription(text, std::min(descriptionLength, kMaxDescriptionChars));
                if (frameDescription == description) {
                    // The value follows the description's zero byte (raw keeps a zero after the data read).
                    const char* value = text + descriptionLength + 1;
                    return latin1ToWide(value, buffer, size);
                }
            }
        }
        // The reads above stopped somewhere within the frame, so this restores the frame boundary
        // that findFrame needs.
        seek(next, 0);
    }
    return 0;
}

int64_t CID3v2Read::getPicture(void* buffer, int64_t size, int pictureType)
{
    // A version 2.2 picture names its image format in three characters instead of a MIME type.
    const bool v22 = identifierLength() == 3;
    // This serves version 2.2 as well, because readFrameHeader renames PIC before findFrame
    // compares.
    const char* id = "APIC";
    bool fromStart = true;
    FrameHeader header;
    // The data is consumed in order: encoding, image format, picture type, description, then the
    // picture up to the frame's end. A frame that fails a test is passed over and the next one
    // tried. The size query with a null buffer and the call that fetches the data both start at
    // the first frame, so they reach the same picture.
    while (findFrame(id, fromStart)) {
        fromStart = false;
        readFrameHeader(header);
        const int64_t next = header.dataStart + header.size;
        const int64_t end = header.end;
        auto readByte = [&](uint8_t& b) {
            if (tell() >= end)
                return false;
            b = 0;
            return read(&b, 1) == 1;
        };
        // Skips a zero-terminated text (two zero bytes, in whole units, for the UTF-16 encodings) that must
        // end within the frame.
        auto skipTerminated = [&](bool wide) {
            for (;;) {
                uint8_t b0 = 0;
                if (!readByte(b0))
                    return false;
                if (!wide) {
                    if (b0 == 0)
                        return true;
                    continue;
                }
                uint8_t b1 = 0;
                if (!readByte(b1))
                    return false;
                // Zeros count only in whole pairs: 41 00 00 00 is read as 41 00 and 00 00, so the
                // zero half of the first character does not end the text.
                if (b0 == 0 && b1 == 0)
                    return true;
            }
        };

        // The tests below are chained, so after the first failure nothing more is read from this
        // frame and the seek at the bottom of the loop moves on.
        bool qualifies = header.formatFlags == 0;
        uint8_t encoding = 0;
        uint8_t type = 0;
        if (qualifies)
            qualifies = readByte(encoding);
        if (qualifies && v22) {
            char format[3] = {};
            for (char& c : format) {
                uint8_t b = 0;
                qualifies = qualifies && readByte(b);
                c = static_cast<char>(b);
            }
            qualifies = qualifies && (std::memcmp(format, "JPG", 3) == 0 || std::memcmp(format, "PNG", 3) == 0);
        } else if (qualifies) {
            qualifies = skipTerminated(false); // MIME type: any is accepted
        }
        qualifies = qualifies && readByte(type);
        if (qualifies && pictureType != -1)
            qualifies = type == static_cast<uint8_t>(pictureType & 0xFF);
        qualifies = qualifies && skipTerminated(encoding == 1 || encoding == 2);

        if (qualifies) {
            const int64_t dataStart = tell();
            const int64_t dataSize = end - dataStart;
            // An empty picture, or one above 16777216 bytes, does not end the search; the next
            // frame is tried.
            if (dataSize > 0 && dataSize <= kMaxPictureSize) {
                if (buffer == nullptr)
                    return dataSize;
                if (size == dataSize) {
                    auto* out = static_cast<uint8_t*>(buffer);
                    const int got = read(out, static_cast<int>(dataSize));
                    // After a short read the missing bytes become zero and the full size is still
                    // returned, so the caller finds no leftovers of its own in the buffer.
                    if (got < dataSize)
                        std::memset(out + std::max(got, 0), 0, static_cast<size_t>(dataSize - std::max(got, 0)));
                    return dataSize;
                }
                break; // a buffer of another size receives nothing
            }
        }
        seek(next, 0);
    }
    if (buffer != nullptr && size > 0)
        std::memset(buffer, 0, static_cast<size_t>(size));
    return 0;
}

int64_t CID3v2Read::getAttachedPicture(void* buffer, int64_t size)
{
    return getPicture(buffer, size, -1);
}

size_t CID3v2Read::resolveGenre(wchar_t* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const size_t length = std::wcslen(buffer);
    // Texts shorter than three characters, without a leading parenthesis or starting with "(("
    // stay as they are. Otherwise a resolved name replaces the whole text, so "(17)abc" becomes
    // the name of genre 17 alone.
    if (length < 3 || buffer[0] != L'(' || buffer[1] == L'(')
        return length;
    const wchar_t* name = nullptr;
    if (buffer[1] == L'R' && buffer[2] == L'X') {
        name = L"Remix";
    } else if (buffer[1] == L'C' && buffer[2] == L'R') {
        name = L"Cover";
    } else {
        // The number after '(': an optional sign and leading digits; none gives 0.
        size_t i = 1;
        bool negative = false;
        if (buffer[i] == L'+' || buffer[i] == L'-') {
            negative = buffer[i] == L'-';
            ++i;
        }
        long value = 0;
        // The limit keeps long digit runs from overflowing: from 1000, one more digit gives at
        // most 10009 and the loop stops. Such values, like negative ones, have no genre name, so
        // the text is left unchanged.
        while (i < length && buffer[i] >= L'0' && buffer[i] <= L'9' && value <= 1000) {
            value = value * 10 + (buffer[i] - L'0');
            ++i;
        }
        if (negative)
            value = -value;
        const char* genre = CID3v1::getGenreName(static_cast<int>(value));
        if (genre == nullptr)
            return length;
        // The name needs its own array, because copyOut clears the buffer before it copies.
        wchar_t wide[64] = {};
        latin1ToWide(genre, wide, 64);
        return copyOut(wide, buffer, size);
    }
    return copyOut(name, buffer, size);
}

size_t CID3v2Read::composeDateFromFrames(wchar_t* buffer, size_t size)
{
    // The template fixes the places: year at 0 to 3, month at 5 and 6, day at 8 and 9. A year of
    // "2004" and a date frame of "2503" give "2004-03-25"; without the date frame the result is
    // "2004-  -  ".
    wchar_t date[11] = L"    -  -  ";
    // Four characters and a terminator, which keeps the copy loop off the first hyphen.
    wchar_t year[5] = {};
    const size_t yearLength = getYear(year, 5);
    if (yearLength > 0) {
        for (size_t i = 0; i < yearLength; ++i)
            date[i] = year[i];
        // A shorter year ends the text: "99" gives just "99", and any month and day written
        // further on stay behind the terminator.
        if (yearLength < 4)
            date[yearLength] = L'\0';
    }
    wchar_t dayMonth[32] = {};
    const size_t dateLength = getDateFrame(dayMonth, 32);
    if (dateLength > 2)
        date[5] = dayMonth[2];
    if (dateLength > 3)
        date[6] = dayMonth[3];
    if (dateLength > 0)
        date[8] = dayMonth[0];
    if (dateLength > 1)
        date[9] = dayMonth[1];
    return copyOut(date, buffer, size);
}

size_t CID3v2Read::composeTimeFromFrames(wchar_t* buffer, size_t size)
{
    wchar_t time[9] = L"  :  :  ";
    wchar_t hoursMinutes[32] = {};
    const size_t length = getTimeFrame(hoursMinutes, 32);
    if (length > 0) {
        // From the third digit on, the target moves one place to skip the colon: "1430" fills
        // places 0, 1, 3 and 4 and gives "14:30:00". The frame has no seconds, so they become
        // zeros, but only when it exists; otherwise the blank template is returned.
        for (size_t i = 0; i < 4 && i < length; ++i)
            time[i < 2 ? i : i + 1] = hoursMinutes[i];
        time[6] = L'0';
        time[7] = L'0';
    }
    return copyOut(time, buffer, size);
}

size_t CID3v2Read::getAlbum(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TALB");
}
size_t CID3v2Read::getAlbumArtist(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TPE2");
}
size_t CID3v2Read::getTitle(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TIT2");
}
size_t CID3v2Read::getArtist(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TPE1");
}
size_t CID3v2Read::getComposer(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TCOM");
}
size_t CID3v2Read::getGuitarist(wchar_t* b, size_t s)
{
    return readUserTextFrame(b, s, "TXXX", "guitarist");
}
size_t CID3v2Read::getSortGuitarist(wchar_t* b, size_t s)
{
    return readUserTextFrame(b, s, "TXXX", "sort guitarist");
}
size_t CID3v2Read::getEncoder(wchar_t* b, size_t s)
{
    const size_t n = readTextFrame(b, s, "TSSE");
    // The fallback is also taken when the first frame exists but yields no text.
    return n > 0 ? n : readTextFrame(b, s, "TENC");
}
size_t CID3v2Read::getBpm(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TBPM");
}
size_t CID3v2Read::getContentGroup(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TIT1");
}
size_t CID3v2Read::getTrack(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TRCK");
}
size_t CID3v2Read::getDisc(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TPOS");
}
size_t CID3v2Read::getCompilation(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TCMP");
}
size_t CID3v2Read::getSortArtist(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TSOP");
}
size_t CID3v2Read::getSortAlbum(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TSOA");
}
size_t CID3v2Read::getSortAlbumArtist(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TSO2");
}
size_t CID3v2Read::getSortTitle(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TSOT");
}
size_t CID3v2Read::getSortComposer(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TSOC");
}
size_t CID3v2Read::getGenre(wchar_t* b, size_t s)
{
    // resolveGenre works in place on the text just read, so it has to follow a read that produced
    // some.
    return readTextFrame(b, s, "TCON") > 0 ? resolveGenre(b, s) : 0;
}
size_t CID3v2Read::getYear(wchar_t* b, size_t s)
{
    const size_t n = readTextFrame(b, s, "TYER");
    return n > 0 ? n : readTextFrame(b, s, "TDRC");
}
size_t CID3v2Read::getDateFrame(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TDAT");
}
size_t CID3v2Read::getTimeFrame(wchar_t* b, size_t s)
{
    return readTextFrame(b, s, "TIME");
}
size_t CID3v2Read::getDate(wchar_t* b, size_t s)
{
    // The parts come from the virtual getYear and getDateFrame, so an override of either one
    // changes the composed date as well.
    return composeDateFromFrames(b, s);
}
size_t CID3v2Read::getTime(wchar_t* b, size_t s)
{
    return composeTimeFromFrames(b, s);
}
size_t CID3v2Read::getTrackGain(wchar_t* b, size_t s)
{
    return readUserTextFrame(b, s, "TXXX", "REPLAYGAIN_TRACK_GAIN");
}
size_t CID3v2Read::getAlbumGain(wchar_t* b, size_t s)
{
    return readUserTextFrame(b, s, "TXXX", "REPLAYGAIN_ALBUM_GAIN");
}
size_t CID3v2Read::getTrackPeak(wchar_t* b, size_t s)
{
    return readUserTextFrame(b, s, "TXXX", "REPLAYGAIN_TRACK_PEAK");
}
size_t CID3v2Read::getAlbumPeak(wchar_t* b, size_t s)
{
    return readUserTextFrame(b, s, "TXXX", "REPLAYGAIN_ALBUM_PEAK");
}

CID3v2Read* createId3v2Read(const std::wstring& path, int64_t offset)
{
    // The version is known only once the header is read, so a 2.4 reader opens the tag first as a
    // probe. For 2.2 and 2.3 it gives way to a reader with fitting overrides, which opens the file
    // and reads the header again. For other versions the probe itself is returned, already open.
    auto* probe = new CID3v2_4Read();
    if (probe->open(path, offset) != 0) {
        delete probe;
        return nullptr;
    }
    CID3v2Read* reader = nullptr;
    switch (probe->getVersion()) {
    case 0x0200:
        reader = new CID3v2Read();
        break;
    case 0x0300:
        reader = new CID3v2_3Read();
        break;
    default:
        return probe;
    }
    // Deleting the probe closes its file before the chosen reader opens the same path.
    delete probe;
    if (reader->open(path, offset) != 0) {
        delete reader;
        return nullptr;
    }
    return reader;
}

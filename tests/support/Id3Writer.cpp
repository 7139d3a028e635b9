/*
 * Assembles ID3 tags byte by byte. The chained calls on the writer either append a finished frame
 * to the body at once or just record a setting; build() then puts header, extended header, frames,
 * padding and footer together from that state. Frames therefore appear in call order, while the
 * settings may be made at any point before build(). A wrong version or identifier length is
 * reported as a test failure, but the bytes are still produced.
 */
#include "tests/support/Id3Writer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport
{

Bytes syncsafe(uint32_t value)
{
    // Seven bits go into each byte, so the top bit stays clear: 257 becomes 00 00 02 01. Bits
    // above the 28th are dropped.
    return {static_cast<uint8_t>((value >> 21) & 0x7F), static_cast<uint8_t>((value >> 14) & 0x7F),
            static_cast<uint8_t>((value >> 7) & 0x7F), static_cast<uint8_t>(value & 0x7F)};
}

Bytes bigEndian(uint64_t value, int n)
{
    // Filled from the last byte backwards, so a short value gets leading zeros: 0x1234 in three
    // bytes is 00 12 34. n must not exceed 8, the width of the value.
    Bytes out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(n - 1 - i)] = static_cast<uint8_t>(value >> (8 * i));
    return out;
}

namespace
{

void appendUtf16(Bytes& out, char32_t c, bool bigEndianUnits)
{
    auto unit = [&](uint16_t u) {
        if (bigEndianUnits) {
            out.push_back(static_cast<uint8_t>(u >> 8));
            out.push_back(static_cast<uint8_t>(u & 0xFF));
        } else {
            out.push_back(static_cast<uint8_t>(u & 0xFF));
            out.push_back(static_cast<uint8_t>(u >> 8));
        }
    };
    // Characters beyond 16 bits need a surrogate pair: U+1F600 leaves 0xF600 after the
    // subtraction, which gives D83D and DE00.
    if (c >= 0x10000) {
        const char32_t v = c - 0x10000;
        unit(static_cast<uint16_t>(0xD800 + (v >> 10)));
        unit(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
        unit(static_cast<uint16_t>(c));
    }
}

void appendUtf8(Bytes& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Four bits, then twice six: U+20AC becomes E2 82 AC.
        out.push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<uint8_t>(0xF0 | (c >> 18)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
}

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

void appendAscii(Bytes& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
}

} // namespace

Bytes encodeId3Text(Id3Encoding encoding, const std::u32string& text, bool bigEndianMark)
{
    Bytes out;
    switch (encoding) {
    case Id3Encoding::Latin1:
        for (char32_t c : text)
            out.push_back(static_cast<uint8_t>(c & 0xFF));
        break;
    case Id3Encoding::Utf16Bom:
        if (bigEndianMark) {
            out.push_back(0xFE);
            out.push_back(0xFF);
        } else {
            out.push_back(0xFF);
            out.push_back(0xFE);
        }
        for (char32_t c : text)
            appendUtf16(out, c, bigEndianMark);
        break;
    case Id3Encoding::Utf16BE:
        for (char32_t c : text)
            appendUtf16(out, c, true);
        break;
    case Id3Encoding::Utf8:
        for (char32_t c : text)
            appendUtf8(out, c);
        break;
    }
    return out;
}

Bytes id3Terminator(Id3Encoding encoding)
{
    if (encoding == Id3Encoding::Utf16Bom || encoding == Id3Encoding::Utf16BE)
        return {0, 0};
    return {0};
}

Bytes unsynchronise(const Bytes& data)
{
    Bytes out;
    out.reserve(data.size() + data.size() / 8 + 1);
    for (size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        // The zero keeps FF from forming a sync pattern with its successor: FF FE becomes FF 00
        // FE. FF 00 also gets one, becoming FF 00 00, because a reader that drops the zero after
        // FF would otherwise lose a real data byte. A final FF is treated alike since its
        // successor is unknown here.
        if (data[i] == 0xFF && (i + 1 == data.size() || data[i + 1] >= 0xE0 || data[i + 1] == 0x00))
            out.push_back(0x00);
    }
    return out;
}

Id3v2Writer::Id3v2Writer(int majorVersion) : major(majorVersion)
{
    // ADD_FAILURE does not stop the test or throw, so construction goes on with the given version.
    if (major < 2 || major > 4)
        ADD_FAILURE() << "ID3v2 major version must be 2, 3 or 4, not " << majorVersion;
}

Id3v2Writer& Id3v2Writer::frame(const std::string& id, const Bytes& data, uint8_t formatFlags, uint8_t statusFlags,
                                const Bytes& formatPrefix)
{
    const size_t idLength = major == 2 ? 3 : 4;
    if (id.size() != idLength)
        ADD_FAILURE() << "frame identifier of the wrong length: " << id;
    // Counts the prefix and the data but not the frame's own header, which is 6 bytes in 2.2 and
    // 10 in later versions.
    const uint32_t size = static_cast<uint32_t>(formatPrefix.size() + data.size());
    appendAscii(body, id);
    if (major == 2) {
        append(body, bigEndian(size, 3));
    } else {
        // Version 2.4 changed frame sizes to syncsafe: a size of 200 is 00 00 00 C8 in 2.3 but 00
        // 00 01 48 in 2.4.
        append(body, major == 3 ? bigEndian(size, 4) : syncsafe(size));
        body.push_back(statusFlags);
        body.push_back(formatFlags);
    }
    append(body, formatPrefix);
    append(body, data);
    return *this;
}

Id3v2Writer& Id3v2Writer::text(const std::string& id, const std::u32string& value, Id3Encoding encoding,
                               bool bigEndianMark)
{
    // The enumerators have the values of the encoding byte, so the cast is all that is needed.
    Bytes data{static_cast<uint8_t>(encoding)};
    append(data, encodeId3Text(encoding, value, bigEndianMark));
    return frame(id, data);
}

Id3v2Writer& Id3v2Writer::userText(const std::string& id, const std::u32string& description,
                                   const std::u32string& value, Id3Encoding encoding)
{
    Bytes data{static_cast<uint8_t>(encoding)};
    append(data, encodeId3Text(encoding, description));
    append(data, id3Terminator(encoding));
    // The value of a UTF-16 frame carries its own byte-order mark.
    append(data, encodeId3Text(encoding, value));
    return frame(id, data);
}

Id3v2Writer& Id3v2Writer::apic(const std::string& mime, uint8_t pictureType, const std::u32string& description,
                               const Bytes& picture, Id3Encoding encoding)
{
    Bytes data{static_cast<uint8_t>(encoding)};
    appendAscii(data, mime);
    // A single zero ends the MIME type even when the description is UTF-16, because the type is
    // plain single-byte text.
    data.push_back(0);
    data.push_back(pictureType);
    append(data, encodeId3Text(encoding, description));
    append(data, id3Terminator(encoding));
    append(data, picture);
    return frame("APIC", data);
}

Id3v2Writer& Id3v2Writer::pic(const std::string& format, uint8_t pictureType, const std::u32string& description,
                              const Bytes& picture, Id3Encoding encoding)
{
    Bytes data{static_cast<uint8_t>(encoding)};
    // The format has a fixed width and no terminator. Longer strings are cut, but a shorter one
    // would shift the fields after it, so pass at least three characters.
    appendAscii(data, format.substr(0, 3));
    data.push_back(pictureType);
    append(data, encodeId3Text(encoding, description));
    append(data, id3Terminator(encoding));
    append(data, picture);
    return frame("PIC", data);
}

Id3v2Writer& Id3v2Writer::padding(size_t bytes)
{
    paddingBytes = bytes;
    return *this;
}

Id3v2Writer& Id3v2Writer::extendedHeader(uint32_t bodyBytes)
{
    extHeader.clear();
    // The 2.3 size leaves out its own four bytes and the 2.4 size includes them: for six body
    // bytes the field holds 6 or 10. The body itself is zeros.
    if (major == 3) {
        append(extHeader, bigEndian(bodyBytes, 4));
    } else {
        append(extHeader, syncsafe(bodyBytes + 4));
    }
    extHeader.resize(extHeader.size() + bodyBytes, 0);
    return *this;
}

Id3v2Writer& Id3v2Writer::unsynchronised(bool on)
{
    unsync = on;
    return *this;
}

Id3v2Writer& Id3v2Writer::headerFlags(uint8_t bits)
{
    extraFlags |= bits;
    return *this;
}

Id3v2Writer& Id3v2Writer::claimedSize(uint32_t size)
{
    sizeOverride = size;
    return *this;
}

Id3v2Writer& Id3v2Writer::footer(bool on)
{
    withFooter = on;
    return *this;
}

// Leaves the writer unchanged, so it can be called again, also after further frames or settings.
Bytes Id3v2Writer::build() const
{
    Bytes content = extHeader;
    append(content, body);
    content.resize(content.size() + paddingBytes, 0);
    // Must run before the size is taken, because the tag size counts the inserted zeros. The ID3
    // header itself is added later and stays untouched.
    if (unsync)
        content = unsynchronise(content);

    uint8_t flags = extraFlags;
    if (unsync)
        flags |= 0x80;
    if (!extHeader.empty())
        flags |= 0x40;
    if (withFooter)
        flags |= 0x10;
    // Negative means no override, so a claimed size of 0 is still written as such. The content
    // keeps its real length either way.
    const uint32_t size =
        sizeOverride >= 0 ? static_cast<uint32_t>(sizeOverride) : static_cast<uint32_t>(content.size());

    Bytes out{'I', 'D', '3', static_cast<uint8_t>(major), 0, flags};
    append(out, syncsafe(size));
    append(out, content);
    // The footer repeats the version, flags and size, and its ten bytes are not counted in that
    // size.
    if (withFooter) {
        Bytes foot{'3', 'D', 'I', static_cast<uint8_t>(major), 0, flags};
        append(foot, syncsafe(size));
        append(out, foot);
    }
    return out;
}

Bytes id3v1Trailer(const std::string& title, const std::string& artist, const std::string& album,
                   const std::string& year, const std::string& comment, int track, uint8_t genre, uint8_t padByte)
{
    Bytes out(128, padByte);
    auto put = [&](size_t at, size_t width, const std::string& s) {
        // Text that fills its field gets no terminator; shorter text leaves the pad bytes already
        // there.
        const size_t n = std::min(width, s.size());
        std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), out.begin() + static_cast<std::ptrdiff_t>(at));
    };
    out[0] = 'T';
    out[1] = 'A';
    out[2] = 'G';
    put(3, 30, title);
    put(33, 30, artist);
    put(63, 30, album);
    put(93, 4, year);
    if (track < 0) {
        put(97, 30, comment);
    } else {
        // The comment gives up its last two bytes, 125 and 126; the zero in the first of them
        // tells readers that a track number follows.
        put(97, 28, comment);
        out[125] = 0;
        out[126] = static_cast<uint8_t>(track);
    }
    out[127] = genre;
    return out;
}

} // namespace testsupport

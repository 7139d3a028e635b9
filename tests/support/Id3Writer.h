#pragma once
// Hand-built ID3 tags for tests: ID3v2.2, 2.3 and 2.4 tags (extended headers, unsynchronisation, format
// flags, padding, syncsafe sizes) and ID3v1.0 / v1.1 trailers. Independent of the code under test.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

using Bytes = std::vector<uint8_t>;

/// Text encodings of ID3v2 text frames.
enum class Id3Encoding : uint8_t { Latin1 = 0, Utf16Bom = 1, Utf16BE = 2, Utf8 = 3 };

/// The four bytes of a 28-bit syncsafe integer, most significant first.
Bytes syncsafe(uint32_t value);
/// Big-endian integer of n bytes.
Bytes bigEndian(uint64_t value, int n);

/// Encodes UTF-32 text in an ID3v2 encoding (no terminator). Latin1 keeps the low 8 bits of each character;
/// Utf16Bom writes the mark FF FE and little-endian units unless bigEndianMark is set (FE FF, big-endian).
Bytes encodeId3Text(Id3Encoding encoding, const std::u32string& text, bool bigEndianMark = false);
/// The terminator of an encoding: one zero byte, or two for the UTF-16 encodings.
Bytes id3Terminator(Id3Encoding encoding);

/// Applies ID3 unsynchronisation: a zero byte after every 0xFF that is followed by 0xE0 or more or by 0x00,
/// and after a final 0xFF.
Bytes unsynchronise(const Bytes& data);

class Id3v2Writer
{
public:
    /// majorVersion 2, 3 or 4.
    explicit Id3v2Writer(int majorVersion);

    /// A frame with raw data. formatFlags and statusFlags go into the header (2.3/2.4 only); formatPrefix is
    /// written between the header and the data (and counted in the frame size).
    Id3v2Writer& frame(const std::string& id, const Bytes& data, uint8_t formatFlags = 0, uint8_t statusFlags = 0,
                       const Bytes& formatPrefix = {});
    /// A text frame: encoding byte and encoded text.
    Id3v2Writer& text(const std::string& id, const std::u32string& text, Id3Encoding encoding = Id3Encoding::Latin1,
                      bool bigEndianMark = false);
    /// A user text frame ("TXX"/"TXXX"): encoding, description, terminator, value.
    Id3v2Writer& userText(const std::string& id, const std::u32string& description, const std::u32string& value,
                          Id3Encoding encoding = Id3Encoding::Latin1);
    /// An "APIC" frame (2.3/2.4): encoding, MIME type, 0, picture type, description, terminator, data.
    Id3v2Writer& apic(const std::string& mime, uint8_t pictureType, const std::u32string& description,
                      const Bytes& data, Id3Encoding encoding = Id3Encoding::Latin1);
    /// A "PIC" frame (2.2): encoding, 3-character image format, picture type, description, terminator, data.
    Id3v2Writer& pic(const std::string& format, uint8_t pictureType, const std::u32string& description,
                     const Bytes& data, Id3Encoding encoding = Id3Encoding::Latin1);
    /// Zero bytes after the frames (counted in the tag size).
    Id3v2Writer& padding(size_t bytes);
    /// An extended header (2.3: 4-byte size n then n bytes; 2.4: syncsafe size including itself).
    Id3v2Writer& extendedHeader(uint32_t bodyBytes);
    /// Sets the unsynchronisation flag and applies unsynchronisation to everything after the header.
    Id3v2Writer& unsynchronised(bool on = true);
    /// ORs extra bits into the header flags (e.g. 0x40 compression in 2.2, 0x10 footer in 2.4).
    Id3v2Writer& headerFlags(uint8_t bits);
    /// Writes this tag size into the header instead of the real one.
    Id3v2Writer& claimedSize(uint32_t size);
    /// 2.4 only: also append a footer ("3DI" copy of the header).
    Id3v2Writer& footer(bool on = true);

    Bytes build() const;

private:
    int major;
    Bytes body;
    Bytes extHeader;
    size_t paddingBytes = 0;
    bool unsync = false;
    bool withFooter = false;
    uint8_t extraFlags = 0;
    int64_t sizeOverride = -1;
};

/// An ID3v1 trailer of 128 bytes. track < 0 writes an ID3v1.0 trailer whose comment fills 30 bytes;
/// otherwise an ID3v1.1 trailer with byte 125 zero and the track at byte 126. Fields are cut to their width
/// and padded with padByte.
Bytes id3v1Trailer(const std::string& title, const std::string& artist, const std::string& album,
                   const std::string& year, const std::string& comment, int track, uint8_t genre, uint8_t padByte = 0);

} // namespace testsupport

/*
 * Builds RIFF chunk data and whole WAVE files as byte vectors in memory. The put functions append
 * to the end of a vector, and the make functions return a new one built with them. RiffWriter
 * gathers finished chunks in its body until bytes() puts the 12-byte header in front. Sizes and
 * format fields can be made to contradict the data, as nothing checks one against the other.
 * writePcmWav runs the whole path, from samples to a file on disk.
 */
#include "tests/support/WavWriter.h"

#include <cstring>

namespace testsupport
{

// Higher bytes of value are dropped without notice: 0x12345 with n = 2 appends 45 23. n may be at
// most 8, since a shift by 64 is undefined.
void putLE(Bytes& out, uint64_t value, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putBE(Bytes& out, uint64_t value, int n)
{
    for (int i = n - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// Text that fills the field leaves no terminator, and an empty text gives a field of fill bytes
// only.
void putFixed(Bytes& out, const std::string& text, size_t width, uint8_t fill)
{
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : fill);
}

// Sized once and written in place: fixtures of many seconds are packed byte by byte, and a push per byte made
// their packing the slowest part of a suite's set-up under the sanitizers.
Bytes packPcmLE(const std::vector<int32_t>& samples, int bits)
{
    // Whole bytes, at most 4: a fifth would shift the 32-bit value by 32, which is undefined.
    const int width = bits / 8;
    Bytes out(samples.size() * static_cast<size_t>(width));
    uint8_t* p = out.data();
    for (int32_t s : samples) {
        // The unsigned copy keeps the two's complement bits, so -2 at 16 bits becomes FE FF. No
        // offset is added at 8 bits, where WAVE samples are unsigned: the caller passes 0 to 255.
        const auto u = static_cast<uint32_t>(s);
        for (int i = 0; i < width; ++i)
            *p++ = static_cast<uint8_t>(u >> (8 * i));
    }
    return out;
}

Bytes packFloatLE(const std::vector<float>& samples)
{
    Bytes out;
    for (float f : samples) {
        uint32_t u;
        // Copies the bit pattern rather than converting the number: 1.0f is 0x3F800000, stored as
        // 00 00 80 3F.
        std::memcpy(&u, &f, 4);
        putLE(out, u, 4);
    }
    return out;
}

Bytes packDoubleLE(const std::vector<double>& samples)
{
    Bytes out;
    for (double d : samples) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        putLE(out, u, 8);
    }
    return out;
}

Bytes makeFmtChunkData(const WavFmt& fmt)
{
    const uint32_t bytesPerSample = fmt.bitsPerSample / 8u;
    // A given 0 is written as 0; negative values ask for the derived rate. 16-bit stereo at 44100
    // gives 2 x 44100 x 2 = 176400, and a block align of 4. The product is taken in 64 bits, and
    // putLE keeps its low 32.
    const uint64_t byteRate = fmt.byteRate >= 0 ? static_cast<uint64_t>(fmt.byteRate)
                                                : uint64_t{bytesPerSample} * fmt.sampleRate * fmt.channels;
    const uint32_t blockAlign =
        fmt.blockAlign >= 0 ? static_cast<uint32_t>(fmt.blockAlign) : bytesPerSample * fmt.channels;
    Bytes d;
    putLE(d, fmt.formatTag, 2);
    putLE(d, fmt.channels, 2);
    putLE(d, fmt.sampleRate, 4);
    putLE(d, byteRate, 4);
    putLE(d, blockAlign, 2);
    putLE(d, fmt.bitsPerSample, 2);
    const bool extensible = fmt.formatTag == 0xFFFE;
    if (extensible) {
        putLE(d, 22, 2);                            // extension size
        putLE(d, fmt.bitsPerSample, 2);             // valid bits
        // 0x4 is front centre; 0x3, front left and right, serves every count but 1.
        putLE(d, fmt.channels == 1 ? 0x4 : 0x3, 4); // channel mask
        putLE(d, fmt.subFormat, 4);                 // GUID Data1
        putLE(d, 0x0000, 2);                        // Data2
        putLE(d, 0x0010, 2);                        // Data3
        const uint8_t tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        d.insert(d.end(), tail, tail + 8);
        if (!fmt.standardGuidTail)
            d.back() ^= 0xFF;
    }
    // The cut or padding comes last, over fields already written: 14 drops the bits per sample,
    // while 18 on a plain format adds two zero bytes, which read as an empty extension.
    const size_t size = fmt.fmtSize >= 0 ? static_cast<size_t>(fmt.fmtSize) : (extensible ? 40u : 16u);
    d.resize(size, 0);
    return d;
}

Bytes makeListData(const std::string& type, const std::vector<std::pair<std::string, std::string>>& items)
{
    Bytes d;
    putFixed(d, type, 4);
    for (const auto& [id, text] : items) {
        putFixed(d, id, 4);
        // The size counts the terminator but not the pad byte: "ab" is stored as size 3 and takes
        // 4 bytes, "abc" as size 4 without a pad.
        putLE(d, text.size() + 1, 4);
        putText(d, text);
        d.push_back(0);
        if ((text.size() + 1) % 2 != 0)
            d.push_back(0);
    }
    return d;
}

Bytes makeInfoListData(const std::vector<std::pair<std::string, std::string>>& items)
{
    return makeListData("INFO", items);
}

Bytes makeCueChunkData(const std::vector<uint32_t>& sampleOffsets)
{
    Bytes d;
    putLE(d, sampleOffsets.size(), 4);
    uint32_t id = 1;
    for (uint32_t offset : sampleOffsets) {
        putLE(d, id++, 4);   // identifier
        putLE(d, offset, 4); // play-order position
        putText(d, "data");  // chunk id
        putLE(d, 0, 4);      // chunk start
        putLE(d, 0, 4);      // block start
        putLE(d, offset, 4); // sample offset
    }
    return d;
}

Bytes makeBextChunkData(const BextFields& b)
{
    Bytes d;
    putFixed(d, b.description, 256, b.fill);
    putFixed(d, b.originator, 32, b.fill);
    putFixed(d, b.originatorReference, 32, b.fill);
    putFixed(d, b.originationDate, 10, b.fill);
    putFixed(d, b.originationTime, 8, b.fill);
    // Low word first, then high.
    putLE(d, b.timeReference & 0xFFFFFFFFu, 4);
    putLE(d, b.timeReference >> 32, 4);
    putLE(d, b.version, 2);
    // These two stay zero whatever b.fill is.
    putFixed(d, "", 64);  // UMID
    putFixed(d, "", 190); // reserved
    putText(d, b.codingHistory);
    return d;
}

RiffWriter::RiffWriter(std::string formType, std::string riffId) : form(std::move(formType)), id(std::move(riffId)) {}

RiffWriter& RiffWriter::riffSize(uint32_t size)
{
    // Held in 64 signed bits, so that even 0xFFFFFFFF stays distinct from the -1 that means "not
    // set".
    sizeOverride = size;
    return *this;
}

Bytes RiffWriter::bytes() const
{
    Bytes out;
    putFixed(out, id, 4);
    // The 4 is the form type; the id and the size field itself are not counted. A lone chunk of 10
    // data bytes makes a body of 18, a size of 22 and a file of 30.
    putSize(out, sizeOverride >= 0 ? static_cast<uint64_t>(sizeOverride) : body.size() + 4);
    putFixed(out, form, 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes makeWav(const WavFmt& fmt, const Bytes& sampleData)
{
    return RiffWriter().chunk("fmt ", makeFmtChunkData(fmt)).chunk("data", sampleData).bytes();
}

bool writePcmWav(const std::filesystem::path& path, uint16_t channels, uint32_t sampleRate, int bits,
                 const std::vector<int32_t>& samples)
{
    WavFmt fmt;
    fmt.channels = channels;
    fmt.sampleRate = sampleRate;
    fmt.bitsPerSample = static_cast<uint16_t>(bits);
    const Bytes bytes = makeWav(fmt, packPcmLE(samples, bits));
    // This overload reports failure in error instead of throwing; the result then rests on
    // writeFile alone.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    return writeFile(path, bytes.data(), bytes.size());
}

} // namespace testsupport

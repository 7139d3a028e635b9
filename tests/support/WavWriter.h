#pragma once
// Builders for RIFF/WAVE test files: format, INFO, cue and broadcast-extension chunks, written from the
// published RIFF/WAVE and EBU Broadcast Wave layouts. Each builder returns the chunk's data bytes; RiffWriter
// assembles chunks (with their pad bytes) into a file.
#include "tests/support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

using Bytes = std::vector<uint8_t>;

/// Appends the n low bytes of value, least significant first.
void putLE(Bytes& out, uint64_t value, int n);
/// Appends the n low bytes of value, most significant first.
void putBE(Bytes& out, uint64_t value, int n);
/// Appends the characters of text (no terminator).
void putText(Bytes& out, const std::string& text);
/// Appends text as a fixed field of `width` bytes, zero-filled (or cut).
void putFixed(Bytes& out, const std::string& text, size_t width, uint8_t fill = 0);

/// Packs interleaved integer samples (each in the range of its bit depth) little-endian.
Bytes packPcmLE(const std::vector<int32_t>& samples, int bits);
/// Packs interleaved floats as IEEE single precision, little-endian.
Bytes packFloatLE(const std::vector<float>& samples);
/// Packs interleaved doubles as IEEE double precision, little-endian.
Bytes packDoubleLE(const std::vector<double>& samples);

/// The "fmt " chunk. Byte rate and block align are derived unless given.
struct WavFmt {
    uint16_t formatTag = 1; // 1 PCM, 3 IEEE float, 0xFFFE extensible
    uint16_t channels = 2;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
    int64_t byteRate = -1;        // -1: bits / 8 x rate x channels
    int32_t blockAlign = -1;      // -1: bits / 8 x channels
    uint32_t subFormat = 1;       // extensible only: Data1 of the sub-format GUID (1 PCM, 3 float)
    bool standardGuidTail = true; // extensible only: false breaks the 0000-0010-8000-00AA00389B71 tail
    int32_t fmtSize = -1;         // -1: 16 (plain) or 40 (extensible); the data is cut or zero-padded to it
};
Bytes makeFmtChunkData(const WavFmt& fmt);

/// "INFO" followed by items of zero-terminated text (each padded to even length).
Bytes makeInfoListData(const std::vector<std::pair<std::string, std::string>>& items);
/// A LIST data block of another type, holding the same item layout.
Bytes makeListData(const std::string& type, const std::vector<std::pair<std::string, std::string>>& items);

/// "cue " data: count, then one 24-byte point per sample offset (ids 1, 2, ..., chunk id "data").
Bytes makeCueChunkData(const std::vector<uint32_t>& sampleOffsets);

/// The EBU "bext" chunk, version 1 layout (602 fixed bytes, then the coding history as given).
struct BextFields {
    std::string description;
    std::string originator;
    std::string originatorReference;
    std::string originationDate; // 10 characters, yyyy-mm-dd
    std::string originationTime; // 8 characters, hh:mm:ss
    uint64_t timeReference = 0;
    uint16_t version = 1;
    std::string codingHistory;
    uint8_t fill = 0; // fill byte of the fixed text fields
};
Bytes makeBextChunkData(const BextFields& bext);

/// The chunks of a RIFF-style file (RIFF, IFF): a 4-byte id, a 4-byte size in the file's byte order, the data
/// and a pad byte after odd sizes. `Writer` assembles the file (its bytes()) and is what every call returns.
template <class Writer, bool BigEndian> class ChunkListWriter
{
public:
    /// A chunk with its true size; an odd size gets its pad byte.
    Writer& chunk(const std::string& id, const Bytes& data)
    {
        chunkWithSize(id, static_cast<uint32_t>(data.size()), data);
        if (data.size() % 2 != 0)
            body.push_back(0);
        return self();
    }
    /// A chunk whose size field says `declaredSize` whatever the data holds; no pad byte is added.
    Writer& chunkWithSize(const std::string& id, uint32_t declaredSize, const Bytes& data)
    {
        putFixed(body, id, 4);
        putSize(body, declaredSize);
        body.insert(body.end(), data.begin(), data.end());
        return self();
    }
    /// Bytes appended as they are (truncated chunks, garbage).
    Writer& raw(const Bytes& data)
    {
        body.insert(body.end(), data.begin(), data.end());
        return self();
    }

    bool write(const std::filesystem::path& path) const
    {
        const Bytes b = static_cast<const Writer&>(*this).bytes();
        return writeFile(path, b.data(), b.size());
    }

protected:
    /// Appends a size field in the file's byte order.
    static void putSize(Bytes& out, uint64_t size)
    {
        if (BigEndian)
            putBE(out, size, 4);
        else
            putLE(out, size, 4);
    }

    Bytes body;

private:
    Writer& self() { return static_cast<Writer&>(*this); }
};

/// Assembles a RIFF file: "RIFF", size, form type, then the chunks in order.
class RiffWriter : public ChunkListWriter<RiffWriter, false>
{
public:
    explicit RiffWriter(std::string formType = "WAVE", std::string riffId = "RIFF");

    /// Sets the RIFF size field; by default it is the file size - 8.
    RiffWriter& riffSize(uint32_t size);

    Bytes bytes() const;

private:
    std::string form;
    std::string id;
    int64_t sizeOverride = -1;
};

/// A canonical file: fmt then data.
Bytes makeWav(const WavFmt& fmt, const Bytes& sampleData);
/// Writes a canonical PCM file of interleaved integer samples (each in the range of `bits`), making its folder;
/// false when it cannot be written.
bool writePcmWav(const std::filesystem::path& path, uint16_t channels, uint32_t sampleRate, int bits,
                 const std::vector<int32_t>& samples);

} // namespace testsupport

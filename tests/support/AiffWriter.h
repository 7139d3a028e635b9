#pragma once
// Builders for AIFF and AIFF-C test files (the published IFF, AIFF and AIFF-C layouts: big-endian sizes, chunks
// padded to even length), and a small ID3v2.3 tag builder for their "ID3 " chunk.
#include "tests/support/WavWriter.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{

/// IEEE 754 80-bit extended encoding of a positive rate (0 gives ten zero bytes).
std::array<uint8_t, 10> encodeExtended80(double value);

/// Packs interleaved integer samples (each in the range of its bit depth) big-endian.
Bytes packPcmBE(const std::vector<int32_t>& samples, int bits);

/// The "COMM" chunk. An empty compression type gives the 18-byte AIFF layout; otherwise the AIFF-C layout with
/// the type and a Pascal-string compression name.
struct AiffComm {
    uint16_t channels = 2;
    uint32_t frames = 0;
    uint16_t bits = 16;
    double sampleRate = 44100.0;
    bool useRawRate = false;
    std::array<uint8_t, 10> rawRate{}; // used when useRawRate is set
    std::string compression;           // "", "NONE", "sowt", "twos", ...
    std::string compressionName;
};
Bytes makeCommChunkData(const AiffComm& comm);

/// "SSND" data: offset, block size, `offset` filler bytes, then the sound data.
Bytes makeSsndChunkData(const Bytes& soundData, uint32_t offset = 0, uint32_t blockSize = 0);

/// Assembles an IFF file: "FORM", big-endian size, form type, then the chunks in order.
class IffWriter : public ChunkListWriter<IffWriter, true>
{
public:
    explicit IffWriter(std::string formType = "AIFF");

    Bytes bytes() const;

private:
    std::string form;
};

/// Builds an ID3v2.3 tag (no unsynchronisation, no extended header) of ISO-8859-1 text frames and pictures.
class Id3v23Builder
{
public:
    Id3v23Builder& text(const std::string& frameId, const std::string& latin1);
    Id3v23Builder& picture(const std::string& mime, uint8_t pictureType, const Bytes& data);
    /// The whole tag: "ID3", version 3.0, flags 0, syncsafe size, frames, then `padding` zero bytes.
    Bytes bytes(size_t padding = 0) const;

private:
    Bytes frames;
};

} // namespace testsupport

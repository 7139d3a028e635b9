#pragma once
// Writes DSF files from the published layout: "DSD " chunk (28 bytes), "fmt " chunk (52 bytes), "data" chunk
// of 4096-byte blocks per channel (LSB-first bytes, last block zero-padded), then an optional ID3v2 tag whose
// offset the "DSD " chunk names. All integers little-endian. Takes DSD bytes MSB-first, one vector per channel.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{

struct DsfSpec {
    uint32_t channels = 2; // written as the channel count; also how many planes are interleaved by blocks
    uint32_t channelType = 2;
    uint32_t sampleRate = 2822400;
    uint32_t bitsPerSample = 1;
    uint32_t formatId = 0;
    uint32_t formatVersion = 1;
    uint32_t blockSize = 4096;
    uint64_t sampleCount = 0; // 1-bit samples per channel
    /// MSB-first DSD bytes per channel; missing bytes are written as zero.
    std::vector<std::vector<uint8_t>> dsd;
    /// Complete ID3v2 tag appended after the data (empty: none, metadata offset 0).
    std::vector<uint8_t> id3;
    std::string dsdId = "DSD ", fmtId = "fmt ", dataId = "data";
    std::optional<uint64_t> dataChunkSizeOverride;
    std::optional<uint64_t> metadataOffsetOverride;
    /// Writes this sample count into the header instead of `sampleCount` (the data still follows sampleCount).
    std::optional<uint64_t> sampleCountField;
    /// Cut the file to this many bytes after building it.
    std::optional<uint64_t> truncateTo;
};

/// Bytes per channel stored in the data chunk: whole 4096-byte blocks covering the sample count.
uint64_t dsfBlockBytesPerChannel(uint64_t sampleCount, uint32_t blockSize = 4096);

std::vector<uint8_t> makeDsf(const DsfSpec& spec);
bool writeDsf(const std::filesystem::path& path, const DsfSpec& spec);

} // namespace testsupport

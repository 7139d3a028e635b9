/*
 * Builds a complete DSF image in memory; the file variant passes those bytes on to writeFile. The
 * headers come before the data yet carry its size and the tag's offset, so makeDsf first derives
 * all sizes from the sample count, block size and channel count. It then writes the headers, the
 * block-interleaved planes and the tag.
 */
#include "tests/support/DsfWriter.h"

#include "tests/support/TempDir.h"

namespace testsupport
{
namespace
{

void putLe(std::vector<uint8_t>& out, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putId(std::vector<uint8_t>& out, const std::string& id)
{
    for (size_t i = 0; i < 4; ++i)
        out.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : ' ');
}

// Mirrors the bit order, since the input has its first sample in the top bit and the file in the
// lowest: 0x01 becomes 0x80.
uint8_t reversed(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r |= static_cast<uint8_t>(0x80u >> i);
    return r;
}

} // namespace

uint64_t dsfBlockBytesPerChannel(uint64_t sampleCount, uint32_t blockSize)
{
    // Both divisions round up: 28224 samples are 3528 bytes, stored as one 4096-byte block. Zero
    // samples give zero blocks.
    const uint64_t bytes = (sampleCount + 7) / 8;
    return (bytes + blockSize - 1) / blockSize * blockSize;
}

std::vector<uint8_t> makeDsf(const DsfSpec& spec)
{
    const uint32_t block = spec.blockSize ? spec.blockSize : 4096;
    const uint64_t perChannel = dsfBlockBytesPerChannel(spec.sampleCount, block);
    const uint64_t planes = spec.channels == 0 ? 1 : spec.channels;
    const uint64_t dataBytes = perChannel * planes;
    const uint64_t dataChunkSize = spec.dataChunkSizeOverride.value_or(12 + dataBytes);
    // 92 is the length of the three chunk headers, 28 + 52 + 12.
    const uint64_t tagOffset = spec.id3.empty() ? 0 : 92 + dataBytes;
    const uint64_t totalSize = 92 + dataBytes + spec.id3.size();

    std::vector<uint8_t> out;
    out.reserve(totalSize);
    putId(out, spec.dsdId);
    putLe(out, 28, 8);
    putLe(out, totalSize, 8);
    putLe(out, spec.metadataOffsetOverride.value_or(tagOffset), 8);
    putId(out, spec.fmtId);
    putLe(out, 52, 8);
    putLe(out, spec.formatVersion, 4);
    putLe(out, spec.formatId, 4);
    putLe(out, spec.channelType, 4);
    putLe(out, spec.channels, 4);
    putLe(out, spec.sampleRate, 4);
    putLe(out, spec.bitsPerSample, 4);
    putLe(out, spec.sampleCountField.value_or(spec.sampleCount), 8);
    // Written as given: a zero stays zero here although the layout above fell back to 4096.
    putLe(out, spec.blockSize, 4);
    putLe(out, 0, 4);
    putId(out, spec.dataId);
    putLe(out, dataChunkSize, 8);

    const uint64_t validBytes = spec.sampleCount / 8 + (spec.sampleCount % 8 ? 1 : 0);
    for (uint64_t group = 0; group < perChannel / block; ++group) {
        for (uint64_t ch = 0; ch < planes; ++ch) {
            for (uint64_t i = 0; i < block; ++i) {
                const uint64_t idx = group * block + i;
                uint8_t b = 0;
                if (idx < validBytes && ch < spec.dsd.size() && idx < spec.dsd[ch].size())
                    b = reversed(spec.dsd[ch][idx]);
                out.push_back(b);
            }
        }
    }
    out.insert(out.end(), spec.id3.begin(), spec.id3.end());
    // Cutting comes last, so the size fields still describe the uncut file.
    if (spec.truncateTo && *spec.truncateTo < out.size())
        out.resize(*spec.truncateTo);
    return out;
}

bool writeDsf(const std::filesystem::path& path, const DsfSpec& spec)
{
    const auto bytes = makeDsf(spec);
    return writeFile(path, bytes.data(), bytes.size());
}

} // namespace testsupport

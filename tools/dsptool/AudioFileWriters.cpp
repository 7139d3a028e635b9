/*
 * Turns per-channel sample planes into two kinds of audio file: interleaved 32-bit float WAV and
 * block-interleaved DSF. Both writers check their input first, build the whole header in memory
 * with the size fields worked out in advance, then stream the samples through a small reused
 * buffer. Nothing is patched afterwards, so the sizes in the header must match what the loops
 * write. A failure after the file is opened leaves a partial file at the path.
 */
#include "tools/dsptool/AudioFileWriters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace dsptool
{
namespace
{

using Bytes = std::vector<uint8_t>;

// Emits the low `n` bytes of `value`, lowest first, whatever the host's byte order: 0x1234 with n
// = 4 gives 34 12 00 00. Higher bytes are dropped silently, so callers check the range beforehand.
void putLE(Bytes& out, uint64_t value, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putId(Bytes& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

// Closes the file on early exits; unique_ptr does not call it for a null pointer, so a failed
// fopen is harmless.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool writeAll(std::FILE* f, const void* data, size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, f) == size;
}

// Mirrors the bits by swapping nibbles, then pairs, then neighbours: 0x12 becomes 0x21, 0x84 and
// finally 0x48.
uint8_t reverseBits(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

} // namespace

bool writeFloatWav(const std::string& path, uint32_t sampleRate, const std::vector<std::vector<float>>& planes,
                   std::string& error)
{
    const uint64_t channels = planes.size();
    // The first plane sets the length for all; a shorter later plane would be read past its end.
    const uint64_t frames = channels ? planes[0].size() : 0;
    if (channels == 0 || channels > 8) {
        error = "bad channel count";
        return false;
    }
    const uint64_t dataBytes = frames * channels * 4;
    // 50 is the 58 header bytes less the 8 of the RIFF id and size, which that size field does not
    // count.
    if (dataBytes + 50 > std::numeric_limits<uint32_t>::max()) {
        error = "output too large for WAV";
        return false;
    }
    Bytes header;
    putId(header, "RIFF");
    putLE(header, 50 + dataBytes, 4);
    putId(header, "WAVE");
    putId(header, "fmt ");
    putLE(header, 18, 4);
    putLE(header, 3, 2); // IEEE float
    putLE(header, channels, 2);
    putLE(header, sampleRate, 4);
    putLE(header, uint64_t{sampleRate} * channels * 4, 4);
    putLE(header, channels * 4, 2);
    putLE(header, 32, 2);
    putLE(header, 0, 2); // no extension
    // Non-PCM data carries a fact chunk with the frame count.
    putId(header, "fact");
    putLE(header, 4, 4);
    putLE(header, frames, 4);
    putId(header, "data");
    putLE(header, dataBytes, 4);

    FilePtr f(std::fopen(path.c_str(), "wbe"));
    if (!f) {
        error = "cannot create " + path;
        return false;
    }
    bool ok = writeAll(f.get(), header.data(), header.size());
    // Interleave in slices so that the buffer stays small.
    constexpr uint64_t kSlice = 16384;
    // At most 16384 x 8 x 4 = 524288 bytes, however long the recording.
    std::vector<uint8_t> slice(kSlice * channels * 4);
    for (uint64_t start = 0; ok && start < frames; start += kSlice) {
        const uint64_t n = std::min(kSlice, frames - start);
        uint8_t* p = slice.data();
        for (uint64_t i = 0; i < n; ++i)
            for (uint64_t ch = 0; ch < channels; ++ch) {
                uint32_t bits;
                std::memcpy(&bits, &planes[ch][start + i], 4);
                for (int k = 0; k < 4; ++k)
                    *p++ = static_cast<uint8_t>(bits >> (8 * k));
            }
        ok = writeAll(f.get(), slice.data(), static_cast<size_t>(n * channels * 4));
    }
    // Buffered data may reach the disk only here, so the result counts as a write result.
    // release() keeps the deleter from closing the file a second time.
    if (std::fclose(f.release()) != 0)
        ok = false;
    if (!ok)
        error = "write failed: " + path;
    return ok;
}

bool writeDsf(const std::string& path, uint32_t sampleRate, const std::vector<std::vector<uint8_t>>& planes,
              uint64_t sampleCount, std::string& error)
{
    constexpr uint64_t kBlock = 4096;
    const uint64_t channels = planes.size();
    if (channels == 0 || channels > 6) {
        error = "bad channel count";
        return false;
    }
    const uint64_t bytesPerChannel = (sampleCount + 7) / 8;
    for (const auto& plane : planes)
        if (plane.size() < bytesPerChannel) {
            error = "short DSD plane";
            return false;
        }
    // Rounds up to whole blocks: 40000 samples are 5000 bytes, hence 2 blocks per channel, the
    // second with 904 data bytes and 3192 of fill.
    const uint64_t blocks = (bytesPerChannel + kBlock - 1) / kBlock;
    const uint64_t dataBytes = blocks * kBlock * channels;
    const uint64_t fileSize = 28 + 52 + 12 + dataBytes;
    // Indexed by channel count; from five channels on the code is no longer the count (5 gives 6,
    // 6 gives 7).
    static const uint32_t kChannelType[7] = {0, 1, 2, 3, 4, 6, 7}; // mono, stereo, 3ch, quad, 5ch, 5.1

    Bytes header;
    putId(header, "DSD ");
    putLE(header, 28, 8);
    putLE(header, fileSize, 8);
    putLE(header, 0, 8); // no metadata
    putId(header, "fmt ");
    putLE(header, 52, 8);
    putLE(header, 1, 4); // format version
    putLE(header, 0, 4); // DSD raw
    putLE(header, kChannelType[channels], 4);
    putLE(header, channels, 4);
    putLE(header, sampleRate, 4);
    putLE(header, 1, 4); // bits per sample
    putLE(header, sampleCount, 8);
    putLE(header, kBlock, 4);
    putLE(header, 0, 4);
    putId(header, "data");
    putLE(header, 12 + dataBytes, 8);

    FilePtr f(std::fopen(path.c_str(), "wbe"));
    if (!f) {
        error = "cannot create " + path;
        return false;
    }
    bool ok = writeAll(f.get(), header.data(), header.size());
    std::vector<uint8_t> block(kBlock);
    for (uint64_t b = 0; ok && b < blocks; ++b)
        for (uint64_t ch = 0; ok && ch < channels; ++ch) {
            const uint64_t start = b * kBlock;
            const uint64_t n = std::min(kBlock, bytesPerChannel - start);
            for (uint64_t i = 0; i < n; ++i)
                block[i] = reverseBits(planes[ch][start + i]);
            // The fill is written as it stands, not bit-reversed. Four of its eight bits are set,
            // so it averages to zero, whereas zero bytes would be full negative level in DSD.
            std::fill(block.begin() + static_cast<std::ptrdiff_t>(n), block.end(), uint8_t{0x69}); // silence
            ok = writeAll(f.get(), block.data(), block.size());
        }
    if (std::fclose(f.release()) != 0)
        ok = false;
    if (!ok)
        error = "write failed: " + path;
    return ok;
}

} // namespace dsptool

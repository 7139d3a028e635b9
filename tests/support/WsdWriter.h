#pragma once
// Writes WSD files from the published layout: a 2048-byte big-endian header ("1bit" id, 64-bit file size at
// 12, text and data offsets, data spec at 32 with the sampling frequency at 36 and the channel count at 44,
// text blocks from the text offset), followed by DSD bytes interleaved by channel, MSB first.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{

struct WsdSpec {
    std::string fileId = "1bit";
    uint8_t version = 0x11;
    uint8_t channels = 2;
    uint32_t sampleRate = 2822400;
    uint32_t textOffset = 128;
    uint32_t dataOffset = 2048;
    /// MSB-first DSD bytes per channel; the data holds min over channels of their sizes per channel.
    std::vector<std::vector<uint8_t>> dsd;
    /// Text blocks (cut to their block length). Unused space is padded with `textPad`.
    std::string title, composer, songWriter, artist, album, genre, dateTime, location, comment, user;
    uint8_t textPad = ' ';
    /// Write the 64-bit file size with its low 32-bit word first (at 12) instead of the published big-endian
    /// order (high word at 12, low word at 16).
    bool fileSizeLowWordFirst = false;
    std::optional<uint64_t> fileSizeOverride;
    std::optional<uint64_t> truncateTo;
};

std::vector<uint8_t> makeWsd(const WsdSpec& spec);
bool writeWsd(const std::filesystem::path& path, const WsdSpec& spec);

} // namespace testsupport

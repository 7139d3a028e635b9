/*
 * Builds a WSD file image in memory, which writeWsd then puts on disk. makeWsd fills a zeroed
 * header in place at fixed offsets, appends the DSD bytes one per channel in turn, and cuts the
 * result last.
 */
#include "tests/support/WsdWriter.h"

#include "tests/support/TempDir.h"

#include <algorithm>

namespace testsupport
{
namespace
{

// Overwrites bytes in place, so at + n must lie within out.
void setBe(std::vector<uint8_t>& out, size_t at, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
}

void setText(std::vector<uint8_t>& out, size_t at, size_t length, const std::string& s, uint8_t pad)
{
    for (size_t i = 0; i < length; ++i)
        out[at + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : pad;
}

} // namespace

std::vector<uint8_t> makeWsd(const WsdSpec& spec)
{
    // Without the case for no channels, the minimum would stay SIZE_MAX. Channels of 10 and 8
    // bytes give 8 each, so 16 data bytes.
    size_t perChannel = spec.dsd.empty() ? 0 : SIZE_MAX;
    for (const auto& p : spec.dsd)
        perChannel = std::min(perChannel, p.size());
    // At least 2048 bytes, so that the fixed fields fit even when dataOffset is small; the resize
    // before the data brings the header back to dataOffset.
    const size_t headerSize = std::max<size_t>(spec.dataOffset, 2048);
    std::vector<uint8_t> out(headerSize, 0);
    for (size_t i = 0; i < 4; ++i)
        out[i] = i < spec.fileId.size() ? static_cast<uint8_t>(spec.fileId[i]) : ' ';
    out[8] = spec.version;
    const uint64_t fileSize = spec.fileSizeOverride.value_or(spec.dataOffset + perChannel * spec.dsd.size());
    if (spec.fileSizeLowWordFirst) {
        setBe(out, 12, fileSize & 0xffffffffu, 4);
        setBe(out, 16, fileSize >> 32, 4);
    } else {
        setBe(out, 12, fileSize, 8);
    }
    setBe(out, 20, spec.textOffset, 4);
    setBe(out, 24, spec.dataOffset, 4);
    setBe(out, 36, spec.sampleRate, 4);
    out[44] = spec.channels;
    setBe(out, 48, spec.channels == 1 ? 0x4u : 0x3u, 4); // channel assignment bits
    // Texts are written only if 1920 bytes fit from textOffset; the default just does, 128 + 1920
    // = 2048. The sum is taken as size_t so that a huge offset does not wrap. The blocks end at
    // 1760, and the rest stays zero.
    if (static_cast<size_t>(spec.textOffset) + 1920 <= out.size()) {
        const size_t t = spec.textOffset;
        setText(out, t + 0, 128, spec.title, spec.textPad);
        setText(out, t + 128, 128, spec.composer, spec.textPad);
        setText(out, t + 256, 128, spec.songWriter, spec.textPad);
        setText(out, t + 384, 128, spec.artist, spec.textPad);
        setText(out, t + 512, 128, spec.album, spec.textPad);
        setText(out, t + 640, 32, spec.genre, spec.textPad);
        setText(out, t + 672, 32, spec.dateTime, spec.textPad);
        setText(out, t + 704, 32, spec.location, spec.textPad);
        setText(out, t + 736, 512, spec.comment, spec.textPad);
        setText(out, t + 1248, 512, spec.user, spec.textPad);
    }
    out.resize(spec.dataOffset);
    for (size_t i = 0; i < perChannel; ++i)
        for (const auto& p : spec.dsd)
            out.push_back(p[i]);
    // Only ever shortens; the size field in the header still tells the full length.
    if (spec.truncateTo && *spec.truncateTo < out.size())
        out.resize(*spec.truncateTo);
    return out;
}

bool writeWsd(const std::filesystem::path& path, const WsdSpec& spec)
{
    const auto bytes = makeWsd(spec);
    return writeFile(path, bytes.data(), bytes.size());
}

} // namespace testsupport

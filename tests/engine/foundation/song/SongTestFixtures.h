#pragma once
// Small fixtures shared by the song tests: 16-bit WAV files holding known samples and cue markers, DSF files
// holding known DSD bytes, a deterministic continuous signal that can be cut into pieces, and song structures.
#include "engine/foundation/song/CPlaylistSong.h"

#include "tests/support/DsfWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace songtest
{

/// The path as a wide (UTF-32) text, read from its UTF-8 bytes whatever the locale.
inline std::wstring wide(const std::filesystem::path& path)
{
    return juce::String::fromUTF8(path.c_str()).toWideCharPointer();
}

/// Interleaved 16-bit values of a continuous two-tone signal starting at frame `first`; channel c is shifted
/// in phase so channels differ.
inline std::vector<int32_t> toneSamples(int64_t first, int64_t frames, int channels, double rate = 44100.0)
{
    std::vector<int32_t> out;
    out.reserve(static_cast<size_t>(frames * channels));
    const double pi = 3.14159265358979323846;
    for (int64_t n = first; n < first + frames; ++n)
        for (int c = 0; c < channels; ++c) {
            const double t = static_cast<double>(n) / rate;
            const double v = 0.45 * std::sin(2 * pi * 441.0 * t + c) + 0.2 * std::sin(2 * pi * 3001.0 * t + 2 * c);
            out.push_back(static_cast<int32_t>(std::lround(v * 32767.0)));
        }
    return out;
}

/// Interleaved 16-bit values that name their own frame: value = (base + frame) mod 30000, + 1000 x channel.
inline std::vector<int32_t> rampSamples(int64_t frames, int channels, int32_t base)
{
    std::vector<int32_t> out;
    for (int64_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            out.push_back(static_cast<int32_t>((base + n) % 30000) - 15000 + 1000 * c);
    return out;
}

/// Writes a 16-bit PCM WAV file of interleaved samples, with cue points at the given frames.
inline bool writeWav16(const std::filesystem::path& path, const std::vector<int32_t>& interleaved, int channels,
                       uint32_t rate = 44100, const std::vector<uint32_t>& cues = {},
                       const std::vector<std::pair<std::string, std::string>>& info = {})
{
    testsupport::WavFmt fmt;
    fmt.channels = static_cast<uint16_t>(channels);
    fmt.sampleRate = rate;
    fmt.bitsPerSample = 16;
    testsupport::RiffWriter riff;
    riff.chunk("fmt ", testsupport::makeFmtChunkData(fmt));
    if (!info.empty())
        riff.chunk("LIST", testsupport::makeInfoListData(info));
    riff.chunk("data", testsupport::packPcmLE(interleaved, 16));
    if (!cues.empty())
        riff.chunk("cue ", testsupport::makeCueChunkData(cues));
    return riff.write(path);
}

/// Byte offset of the first sample in files written by writeWav16 without INFO items.
constexpr int64_t kWavDataOffset = 44;

/// Deterministic pseudo-random DSD bytes (never the silence byte, so silence is told apart).
inline std::vector<uint8_t> dsdBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> out(count);
    uint32_t x = seed * 2654435761u + 12345u;
    for (auto& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
        if (b == 0x96)
            b = 0x97;
    }
    return out;
}

/// Writes a DSF file of the given MSB-first bytes per channel (sample count = bytes x 8).
inline bool writeDsf(const std::filesystem::path& path, const std::vector<std::vector<uint8_t>>& channels,
                     uint32_t rate = 2822400)
{
    testsupport::DsfSpec spec;
    spec.channels = static_cast<uint32_t>(channels.size());
    spec.channelType = channels.size() == 1 ? 1 : 2;
    spec.sampleRate = rate;
    spec.sampleCount = channels.front().size() * 8;
    spec.dsd = channels;
    return testsupport::writeDsf(path, spec);
}

/// Adds a section of one track of the given file segments to a song.
inline void addSection(CPlaylistSong& song, const std::vector<std::wstring>& files)
{
    CPlaylistTrack* track = song.addSection()->addTrack();
    for (const std::wstring& path : files)
        track->addFile()->set(path, 0, CPlaylistFile::kToEndOfFile, 0);
}

/// Left-justified 32-bit form of a 16-bit value, as the integer reads deliver it.
inline int32_t left16(int32_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 16);
}

} // namespace songtest

#pragma once
// Small picture files and audio files made by the real tools (sox, flac, metaflac, lame, ffmpeg) for the
// FLAC, system-decoded and image reader tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{

/// A real baseline JPEG (8x8 grey, JFIF: FF D8 FF E0 ...) made by ffmpeg; empty when ffmpeg fails.
std::vector<uint8_t> makeJpeg(const std::filesystem::path& dir, const std::string& colour = "gray");
/// A real PNG (8x8) made by ffmpeg.
std::vector<uint8_t> makePng(const std::filesystem::path& dir);
/// Writes a stereo (or `channels`) WAV with sox: two sines, `seconds` long; true on success.
bool makeToneWav(const std::filesystem::path& wav, int rate, int bits, int channels, double seconds);
/// Whole-file bytes.
std::vector<uint8_t> readAll(const std::filesystem::path& path);
/// Single-quoted for a shell command line.
std::string shellQuoted(const std::filesystem::path& path);

} // namespace testsupport

#pragma once
// Audio files with tags for the library tests, written by the tests/support writers, and a small helper that
// waits for a condition set by another thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace librarytest
{

/// ID3v2.3 frames by id ("TIT2", "TPE1", ...), UTF-8 values.
using Id3Frames = std::map<std::string, std::string>;

/// A short stereo DSF file (2.8224 MHz) with an ID3v2.3 tag holding the frames (and an APIC picture when
/// picture is not empty). Parent folders are created.
void writeTaggedDsf(const std::filesystem::path& path, const Id3Frames& frames,
                    const std::vector<uint8_t>& picture = {}, uint32_t sampleRate = 2822400,
                    const std::string& pictureMime = "image/jpeg");

/// RIFF INFO items by id ("INAM", "IART", "IPRD", "IGNR", "ICRD").
using InfoItems = std::vector<std::pair<std::string, std::string>>;

/// A short 16-bit stereo WAV file at the rate with the INFO items. Parent folders are created.
void writeTaggedWav(const std::filesystem::path& path, const InfoItems& items, uint32_t sampleRate = 44100,
                    double seconds = 0.05);

/// A PNG picture of one colour made with JUCE's encoder.
std::vector<uint8_t> pngPicture(int width, int height, uint32_t argb);

/// A short AIFF file whose "ID3 " chunk holds an APIC picture (none when picture is empty).
void writeAiffWithPicture(const std::filesystem::path& path, const std::vector<uint8_t>& picture);

/// Polls until done() or the timeout; returns done().
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace librarytest

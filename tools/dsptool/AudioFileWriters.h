#pragma once
// Minimal writers for the measurement tool's results: 32-bit float WAV from float planes, and DSF (1 bit,
// 4096-byte blocks per channel, least significant bit first on disk) from MSB-first DSD byte planes.
#include <cstdint>
#include <string>
#include <vector>

namespace dsptool
{

/// Writes `planes` (one vector per channel, all of the same length) as IEEE float WAV. Returns false and sets
/// `error` when the file cannot be written or is too large for a RIFF size field.
bool writeFloatWav(const std::string& path, uint32_t sampleRate, const std::vector<std::vector<float>>& planes,
                   std::string& error);

/// Writes `planes` (MSB-first DSD bytes, one vector per channel, all of the same length) as a DSF file holding
/// `sampleCount` one-bit samples per channel (at most 8 x the plane length).
bool writeDsf(const std::string& path, uint32_t sampleRate, const std::vector<std::vector<uint8_t>>& planes,
              uint64_t sampleCount, std::string& error);

} // namespace dsptool

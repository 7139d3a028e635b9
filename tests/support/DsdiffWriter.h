#pragma once
// Writes DSDIFF files from the published layout: "FRM8"/"DSD " form of big-endian chunks with 64-bit sizes
// (data padded to even), "FVER", "PROP"/"SND " with "FS  ", "CHNL", "CMPR", the "DSD " sound chunk
// (bytes interleaved by channel, MSB first), and optional "COMT" comments and "DIIN" with "DITI", "DIAR",
// "MARK". Takes DSD bytes MSB-first, one vector per channel.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{

struct DsdiffMarker {
    uint16_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint32_t samples = 0;
    int32_t offset = 0;
    uint16_t type = 0; // 0 track start, 1 track stop, 2 program start, 4 index
    uint16_t channel = 0;
    uint16_t flags = 0;
    std::string text;
};

struct DsdiffComment {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minutes = 0;
    uint16_t type = 0, reference = 0;
    std::string text;
};

struct DsdiffSpec {
    uint16_t channels = 2;
    uint32_t sampleRate = 2822400;
    std::string compression = "DSD ";
    std::string compressionName = "not compressed";
    /// MSB-first DSD bytes per channel; the sound chunk holds min over channels of their sizes per channel.
    std::vector<std::vector<uint8_t>> dsd;
    bool writeFver = true;
    bool writeProp = true;
    bool writeFs = true;
    bool writeChnl = true;
    bool writeCmpr = true;
    bool writeSound = true;
    std::string formId = "FRM8", formType = "DSD ";
    std::optional<uint64_t> soundSizeOverride;
    /// Extra unknown chunks placed before "PROP" and inside "PROP" (they must be skipped).
    bool extraChunks = false;
    /// "DIIN" is written when any of these is set.
    std::optional<std::string> title, artist;
    std::vector<DsdiffMarker> markers;
    std::vector<DsdiffComment> comments;
    /// Put "COMT" and "DIIN" before the sound chunk instead of after it.
    bool tagsBeforeSound = false;
    std::optional<uint64_t> truncateTo;
};

std::vector<uint8_t> makeDsdiff(const DsdiffSpec& spec);
bool writeDsdiff(const std::filesystem::path& path, const DsdiffSpec& spec);

} // namespace testsupport

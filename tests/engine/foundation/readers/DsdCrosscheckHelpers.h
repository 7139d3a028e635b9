#pragma once
// FFmpeg side of the DSD reader cross-checks (DSF, DSDIFF, WSD): what ffprobe reports of a file and the sound
// payload that ffmpeg copies out of it unchanged.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace dsdtest
{

inline std::vector<uint8_t> readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string trimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

/// The "TAG:key=value" and "key=value" lines of ffprobe's default output for `entries`, read with the
/// demuxer `format`; values lose their trailing blanks when `trimValues` is set.
inline std::map<std::string, std::string> probe(const testsupport::TempDir& dir, const std::filesystem::path& file,
                                                const std::string& format, const std::string& entries,
                                                bool trimValues = false)
{
    const auto out = dir.file("probe.txt");
    EXPECT_EQ(testsupport::runCommand("ffprobe -v error -f " + format + " -show_entries " + entries +
                                      " -of default=nw=1 '" + file.string() + "' > '" + out.string() + "'"),
              0);
    std::map<std::string, std::string> m;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("TAG:", 0) == 0)
            line = line.substr(4);
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            m[line.substr(0, eq)] = trimValues ? trimRight(line.substr(eq + 1)) : line.substr(eq + 1);
    }
    return m;
}

/// The audio stream's payload as ffmpeg's demuxer `format` delivers it, copied without decoding.
inline std::vector<uint8_t> ffmpegPayload(const testsupport::TempDir& dir, const std::filesystem::path& file,
                                          const std::string& format)
{
    const auto out = dir.file("payload.bin");
    EXPECT_EQ(testsupport::runCommand("ffmpeg -v error -y -f " + format + " -i '" + file.string() +
                                      "' -map 0:a -c:a copy -f data '" + out.string() + "'"),
              0);
    return readBytes(out);
}

inline std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

/// Bytes of an interleaved payload (byte i belongs to channel i mod channels) that differ from `planes`.
inline size_t interleavedMismatches(const std::vector<uint8_t>& payload,
                                    const std::vector<std::vector<uint8_t>>& planes)
{
    const size_t channels = planes.size();
    size_t mismatches = 0;
    for (size_t i = 0; i < payload.size(); ++i)
        mismatches += payload[i] != planes[i % channels][i / channels];
    return mismatches;
}

} // namespace dsdtest

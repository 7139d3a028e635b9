#pragma once
// Reads back DSD carried over PCM as a device or a file captured it: stereo, 32-bit little-endian words of zero,
// the later DSD byte, the earlier DSD byte and the marker.
#include <cstdint>
#include <vector>

namespace testsupport
{

/// The DSD bytes of both channels, and whether every marker was 0x05 or 0xFA, alternating from word to word.
struct DopStream {
    std::vector<uint8_t> ch[2];
    bool markersAlternate = true;
    uint64_t frames = 0;
};

inline DopStream unpackDop(const std::vector<uint8_t>& bytes)
{
    DopStream s;
    s.frames = bytes.size() / 8;
    uint8_t previous = 0;
    for (uint64_t k = 0; k < s.frames; ++k) {
        const uint8_t* frame = bytes.data() + 8 * k;
        const uint8_t marker = frame[3];
        if ((marker != 0x05 && marker != 0xFA) || frame[7] != marker || (k > 0 && marker == previous))
            s.markersAlternate = false;
        previous = marker;
        for (int ch = 0; ch < 2; ++ch) {
            s.ch[ch].push_back(frame[4 * ch + 2]);
            s.ch[ch].push_back(frame[4 * ch + 1]);
        }
    }
    return s;
}

} // namespace testsupport

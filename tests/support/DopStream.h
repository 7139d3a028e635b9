#pragma once
// Reads back DSD carried over PCM as a device or a file captured it: stereo, 32-bit little-endian words of zero,
// the later DSD byte, the earlier DSD byte and the marker.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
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

/// Where `song`'s bytes start in a channel, found by the 512 bytes of the song from `probe` on, searched from byte
/// `from` of the channel on; -1 when the channel does not carry them.
inline int64_t songStart(const std::vector<uint8_t>& channel, const std::vector<uint8_t>& song, size_t probe,
                         size_t from = 0)
{
    if (from >= channel.size() || probe + 512 > song.size())
        return -1;
    const auto stretch = song.begin() + static_cast<long>(probe);
    auto at = std::search(channel.begin() + static_cast<long>(from), channel.end(), stretch, stretch + 512);
    return at == channel.end() ? -1 : static_cast<int64_t>(at - channel.begin()) - static_cast<int64_t>(probe);
}

/// The stretch [from, to) around the middle of `expected` that `stream` carries unchanged from `at` on.
inline std::pair<size_t, size_t> exactStretch(const std::vector<uint8_t>& stream, size_t at,
                                              const std::vector<uint8_t>& expected)
{
    size_t from = expected.size() / 2, to = expected.size() / 2;
    while (from > 0 && at + from - 1 < stream.size() && stream[at + from - 1] == expected[from - 1])
        --from;
    while (to < expected.size() && at + to < stream.size() && stream[at + to] == expected[to])
        ++to;
    return {from, to};
}

} // namespace testsupport

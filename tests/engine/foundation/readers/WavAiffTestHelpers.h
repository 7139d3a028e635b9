#pragma once
// Set-up shared by the WAV and AIFF reader tests: samples in their left-justified form, whole-range reads and
// readable names for table cases.
#include "engine/foundation/input/CPcmFileReadBase.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace wavaifftest
{

/// The samples as the readers deliver them: shifted into the top bits of 32.
inline std::vector<int32_t> leftJustify(const std::vector<int32_t>& s, int bits)
{
    std::vector<int32_t> out;
    for (int32_t v : s)
        out.push_back(static_cast<int32_t>(static_cast<uint32_t>(v) << (32 - bits)));
    return out;
}

/// Reads every frame of the play range in blocks of `block` frames, interleaved: 32-bit integers through
/// readFramesRaw, or floats through readFramesFloat.
template <class Sample> std::vector<Sample> readAll(CPcmFileReadBase& r, int64_t block)
{
    const unsigned channels = r.getChannelCount();
    std::vector<std::vector<Sample>> planes(channels, std::vector<Sample>(static_cast<size_t>(block)));
    std::vector<Sample*> ptrs;
    for (auto& p : planes)
        ptrs.push_back(p.data());
    std::vector<Sample> out;
    for (;;) {
        int64_t n = 0;
        if constexpr (std::is_same_v<Sample, float>)
            n = r.readFramesFloat(ptrs.data(), block, 0);
        else
            n = r.readFramesRaw(ptrs.data(), block, 0);
        for (int64_t i = 0; i < n; ++i)
            for (unsigned ch = 0; ch < channels; ++ch)
                out.push_back(planes[ch][static_cast<size_t>(i)]);
        if (n < block)
            break;
    }
    return out;
}

inline std::vector<int32_t> readAllRaw(CPcmFileReadBase& r, int64_t block)
{
    return readAll<int32_t>(r, block);
}

} // namespace wavaifftest

#pragma once
// The checks every DSD reader (DSF, DSDIFF, WSD) is fuzzed with. Invariants: open never crashes; an open file
// has 1 or 2 channels, a non-zero rate and no more frames than the file holds bits per channel; reads deliver
// at most what was asked and fill the rest; the position never passes the frame count; play ranges and seeks
// stay inside the data.
#include "fuzz/ReaderFuzzHarness.h"

#include "engine/foundation/input/CDsdFileReadBase.h"

#include <cstdint>
#include <vector>

namespace fuzzharness
{

inline void readSomeDsd(CDsdFileReadBase& r, int rounds)
{
    static std::vector<uint8_t> a(8192 + 16), b(8192 + 16);
    uint8_t* planes[2] = {a.data(), b.data()};
    for (int i = 0; i < rounds; ++i) {
        const int64_t bits = 8 * (1 + (i * 977) % 8192);
        const int64_t got = r.readFramesRaw(planes, bits, 8 * (i % 16));
        check(got >= 0 && got <= bits);
        check(r.getPosition() <= r.getFrameCount());
        if (got == 0)
            break;
    }
    static std::vector<float> fl(4096 + 64), fr(4096 + 64);
    float* fp[2] = {fl.data(), fr.data()};
    const int64_t got = r.readFramesFloat(fp, 4096, 64);
    check(got >= 0 && got <= 4096);
}

/// Opens the input (already written to `path`) with a fresh `Reader` and exercises it: `afterOpen(reader)`
/// checks what only that format has once the file is open, `afterRange(reader)` once a play range is set.
template <class Reader, class AfterOpen, class AfterRange>
int fuzzDsdReader(const std::wstring& path, const uint8_t* data, size_t size, AfterOpen afterOpen,
                  AfterRange afterRange)
{
    Reader r;
    if (r.open(path) != 0)
        return 0;
    check(r.getChannelCount() == 1 || r.getChannelCount() == 2);
    check(r.getSampleRate() != 0);
    check(r.getFrameCount() >= 0 && static_cast<uint64_t>(r.getFrameCount()) <= size * 8);
    afterOpen(r);
    readSomeDsd(r, 8);

    const int64_t total = r.getFrameCount();
    const int64_t start = static_cast<int64_t>(tailValue(data, size, 0) % static_cast<uint64_t>(total + 2)) - 1;
    const int64_t end = static_cast<int64_t>(tailValue(data, size, 4) % static_cast<uint64_t>(total + 2)) - 1;
    check(r.setPlayRange(start, end));
    check(r.getFrameCount() >= 0 && r.getFrameCount() <= total);
    check(r.getPlayRangeStart() >= 0 && r.getPlayRangeStart() + r.getFrameCount() <= total);
    afterRange(r);
    readSomeDsd(r, 4);
    static std::vector<uint8_t> a(512), b(512);
    uint8_t* planes[2] = {a.data(), b.data()};
    checkSeekThenRead(r, r.getFrameCount() / 2,
                      [&] { return std::pair<int64_t, int64_t>(4096, r.readFramesRaw(planes, 4096, 0)); });
    readSomeDsd(r, 4);
    if (r.reopen())
        check(r.getFrameCount() >= 0 && r.getFrameCount() <= total);
    return 0;
}

} // namespace fuzzharness

// Fuzzes the FLAC reader on arbitrary files: its frame reader over libFLAC, the Vorbis comments and the PICTURE block.
// Invariants: open never crashes; an open file has 1 or 2 channels of 16 or 24 bits; reads deliver at most
// what was asked and fill the rest with zeros; the position never passes the frame count; the artwork is
// never larger than the file.
#include "engine/foundation/readers/CFlacFileRead.h"

#include "fuzz/ReaderFuzzHarness.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace fuzzharness;

namespace
{

void readSome(CFlacFileRead& r, int rounds)
{
    static std::vector<int32_t> a(4096 + 64), b(4096 + 64);
    int32_t* planes[2] = {a.data(), b.data()};
    for (int i = 0; i < rounds; ++i) {
        const int64_t frames = 1 + (i * 977) % 4096;
        const int64_t offset = i % 64;
        const int64_t got = r.readFramesRaw(planes, frames, offset);
        check(got >= 0 && got <= frames);
        for (int64_t k = offset + got; k < offset + frames; ++k)
            check(a[static_cast<size_t>(k)] == 0);
        check(r.getPosition() >= 0 && r.getPosition() <= r.getFrameCount());
        if (got == 0)
            break;
    }
    static std::vector<float> fl(1024), fr(1024);
    float* fp[2] = {fl.data(), fr.data()};
    const int64_t got = r.readFramesFloat(fp, 1024, 0);
    check(got >= 0 && got <= 1024);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring& path = writeInput("fuzz-flac", data, size);
    CFlacFileRead r;
    if (r.open(path) != 0)
        return 0;
    check(r.getChannelCount() == 1 || r.getChannelCount() == 2);
    check(r.getBitsPerSample() == 16 || r.getBitsPerSample() == 24);
    check(r.getFrameCount() >= 0);
    const int64_t art = r.getArtworkSize();
    check(art >= 0 && static_cast<uint64_t>(art) <= size);
    if (art > 0) {
        std::vector<uint8_t> pic(static_cast<size_t>(art));
        check(r.readArtwork(pic.data(), art) == art);
        check(r.readArtwork(pic.data(), art - 1) == 0);
    }
    readSome(r, 6);

    const int64_t total = r.getFrameCount();
    const uint64_t span = static_cast<uint64_t>(std::min<int64_t>(total, INT64_MAX - 2)) + 2;
    const int64_t start = static_cast<int64_t>(tailValue(data, size, 0) % span) - 1;
    const int64_t end = static_cast<int64_t>(tailValue(data, size, 4) % span) - 1;
    check(r.setPlayRange(start, end));
    check(r.getFrameCount() >= 0 && r.getFrameCount() <= total);
    check(r.getPlayRangeStart() >= 0 && r.getPlayRangeStart() + r.getFrameCount() <= total);
    readSome(r, 3);
    static std::vector<int32_t> a(256), b(256);
    int32_t* planes[2] = {a.data(), b.data()};
    checkSeekThenRead(r, r.getFrameCount() / 2,
                      [&] { return std::pair<int64_t, int64_t>(256, r.readFramesRaw(planes, 256, 0)); });
    readSome(r, 3);
    return 0;
}

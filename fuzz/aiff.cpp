// Fuzzes the AIFF and AIFF-C readers on arbitrary files, including their "ID3 " chunk and artwork.
// Invariants: open never crashes; an open file has 1 or 2 channels of 16 or 24 bits, a non-zero rate and no
// more frames than the file holds; reads deliver at most what was asked; the artwork fits the file.
#include "engine/foundation/readers/CAifcSowtFileRead.h"
#include "engine/foundation/readers/CAiffFileRead.h"

#include "fuzz/ReaderFuzzHarness.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace fuzzharness;

namespace
{

void exercise(CAiffFileRead& r, const std::wstring& path, size_t fileSize)
{
    if (r.open(path) != 0) {
        check(r.getFrameCount() == 0);
        return;
    }
    const unsigned channels = r.getChannelCount();
    check(channels == 1 || channels == 2);
    check(r.getBitsPerSample() == 16 || r.getBitsPerSample() == 24);
    check(r.getSampleRate() > 0);
    const int64_t frames = r.getFrameCount();
    check(frames >= 0);
    check(static_cast<uint64_t>(frames) * channels * (r.getBitsPerSample() / 8) <= fileSize);

    const int64_t artwork = r.getArtworkSize();
    check(artwork >= 0 && static_cast<uint64_t>(artwork) <= fileSize);
    if (artwork > 0) {
        std::vector<uint8_t> picture(static_cast<size_t>(artwork));
        check(r.readArtwork(picture.data(), artwork) == artwork);
    }

    readPcmToEnd(r, 1000, 2, fileSize);
    r.setPlayRange(frames / 4, frames / 2 + 1);
    check(r.getFrameCount() <= frames);
    readPcmToEnd(r, 5, 2, fileSize);
    std::vector<float> fa(32), fb(32);
    float* planes[2] = {fa.data(), fb.data()};
    checkSeekThenRead(r, r.getFrameCount() / 2,
                      [&] { return std::pair<int64_t, int64_t>(32, r.readFramesFloat(planes, 32, 0)); });
    r.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring& path = writeInput("fuzz-aiff", data, size);
    {
        CAiffFileRead aiff;
        exercise(aiff, path, size);
    }
    {
        CAifcSowtFileRead aifc;
        exercise(aifc, path, size);
    }
    return 0;
}

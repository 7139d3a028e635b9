// Fuzzes the WAV and BWF readers (and the factory's choice between them) on arbitrary files.
// Invariants: open never crashes; an open file has 1 or 2 channels, a non-zero rate, no more frames than the
// file holds, markers inside the play range; reads deliver at most what was asked and stop at the end.
#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/readers/CBwfFileRead.h"
#include "engine/foundation/readers/CWavFileRead.h"

#include "fuzz/ReaderFuzzHarness.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace fuzzharness;

namespace
{

void exercise(CWavFileRead& r, const std::wstring& path, size_t fileSize)
{
    if (r.open(path) != 0) {
        check(r.getFrameCount() == 0);
        return;
    }
    const unsigned channels = r.getChannelCount();
    check(channels == 1 || channels == 2);
    check(r.getSampleRate() > 0);
    const int64_t frames = r.getFrameCount();
    check(frames >= 0);
    check(static_cast<uint64_t>(frames) * channels * (r.getBitsPerSample() / 8) <= fileSize);
    for (int64_t m : r.getMarkerFrames())
        check(m >= 0 && m < frames);
    (void)r.getMetadataTag();

    readPcmToEnd(r, 1000, 3, fileSize);
    r.setPlayRange(frames / 3, frames / 2 + 1);
    check(r.getFrameCount() <= frames);
    for (int64_t m : r.getMarkerFrames())
        check(m >= 0 && m < r.getFrameCount());
    readPcmToEnd(r, 7, 3, fileSize);
    std::vector<float> fa(64), fb(64);
    float* planes[2] = {fa.data(), fb.data()};
    checkSeekThenRead(r, r.getFrameCount() / 2,
                      [&] { return std::pair<int64_t, int64_t>(64, r.readFramesFloat(planes, 64, 0)); });
    r.setPlayRange(-1, -1);
    check(r.getFrameCount() == frames);
    r.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring& path = writeInput("fuzz-wav", data, size);
    {
        CWavFileRead wav;
        exercise(wav, path, size);
    }
    {
        CBwfFileRead bwf;
        exercise(bwf, path, size);
    }
    std::unique_ptr<CAudioFileReadBase> any(createAudioFileRead(path));
    if (any)
        check(any->getChannelCount() == 1 || any->getChannelCount() == 2);
    return 0;
}

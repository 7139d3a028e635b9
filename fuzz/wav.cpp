// Fuzzes the WAV and BWF readers (and the factory's choice between them) on arbitrary files.
// Invariants: open never crashes; an open file has 1 or 2 channels, a non-zero rate, no more frames than the
// file holds, markers inside the play range; reads deliver at most what was asked and stop at the end.
#include "factory/AudioFileReadFactory.h"
#include "readers/CBwfFileRead.h"
#include "readers/CWavFileRead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

int inputFd()
{
    static const int fd = memfd_create("fuzz-wav", 0);
    return fd;
}

// The input lives in an in-memory file, reopened by path through /proc.
const std::wstring& inputPath()
{
    static const std::wstring path = L"/proc/self/fd/" + std::to_wstring(inputFd());
    return path;
}

void writeInput(const uint8_t* data, size_t size)
{
    check(ftruncate(inputFd(), 0) == 0);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(inputFd(), data + done, size - done, static_cast<off_t>(done));
        check(n > 0);
        done += static_cast<size_t>(n);
    }
}

void readAll(CPcmFileReadBase& r, int64_t block, size_t fileSize)
{
    const unsigned channels = r.getChannelCount();
    std::vector<int32_t> a(static_cast<size_t>(block) + 3), b(static_cast<size_t>(block) + 3);
    int32_t* planes[2] = {a.data(), channels > 1 ? b.data() : nullptr};
    const int64_t frames = r.getFrameCount();
    int64_t total = 0;
    for (int64_t i = 0; i <= frames / block + 1; ++i) {
        const int64_t n = r.readFramesRaw(planes, block, 3);
        check(n >= 0 && n <= block);
        total += n;
        if (n < block)
            break;
    }
    check(total <= frames);
    check(static_cast<uint64_t>(total) * channels * (r.getBitsPerSample() / 8) <= fileSize);
}

void exercise(CWavFileRead& r, size_t fileSize)
{
    if (r.open(inputPath()) != 0) {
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

    readAll(r, 1000, fileSize);
    r.setPlayRange(frames / 3, frames / 2 + 1);
    check(r.getFrameCount() <= frames);
    for (int64_t m : r.getMarkerFrames())
        check(m >= 0 && m < r.getFrameCount());
    readAll(r, 7, fileSize);
    r.seek(r.getFrameCount() / 2);
    std::vector<float> fa(64), fb(64);
    float* planes[2] = {fa.data(), fb.data()};
    check(r.readFramesFloat(planes, 64, 0) <= 64);
    r.setPlayRange(-1, -1);
    check(r.getFrameCount() == frames);
    r.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeInput(data, size);
    {
        CWavFileRead wav;
        exercise(wav, size);
    }
    {
        CBwfFileRead bwf;
        exercise(bwf, size);
    }
    std::unique_ptr<CAudioFileReadBase> any(createAudioFileRead(inputPath()));
    if (any)
        check(any->getChannelCount() == 1 || any->getChannelCount() == 2);
    return 0;
}

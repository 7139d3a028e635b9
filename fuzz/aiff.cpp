// Fuzzes the AIFF and AIFF-C readers on arbitrary files, including their "ID3 " chunk and artwork.
// Invariants: open never crashes; an open file has 1 or 2 channels of 16 or 24 bits, a non-zero rate and no
// more frames than the file holds; reads deliver at most what was asked; the artwork fits the file.
#include "readers/CAifcSowtFileRead.h"
#include "readers/CAiffFileRead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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
    static const int fd = memfd_create("fuzz-aiff", 0);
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

void readAll(CAiffFileRead& r, int64_t block, size_t fileSize)
{
    const unsigned channels = r.getChannelCount();
    std::vector<int32_t> a(static_cast<size_t>(block) + 2), b(static_cast<size_t>(block) + 2);
    int32_t* planes[2] = {a.data(), channels > 1 ? b.data() : nullptr};
    const int64_t frames = r.getFrameCount();
    int64_t total = 0;
    for (int64_t i = 0; i <= frames / block + 1; ++i) {
        const int64_t n = r.readFramesRaw(planes, block, 2);
        check(n >= 0 && n <= block);
        total += n;
        if (n < block)
            break;
    }
    check(total <= frames);
    check(static_cast<uint64_t>(total) * channels * (r.getBitsPerSample() / 8) <= fileSize);
}

void exercise(CAiffFileRead& r, size_t fileSize)
{
    if (r.open(inputPath()) != 0) {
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

    readAll(r, 1000, fileSize);
    r.setPlayRange(frames / 4, frames / 2 + 1);
    check(r.getFrameCount() <= frames);
    readAll(r, 5, fileSize);
    r.seek(r.getFrameCount() / 2);
    std::vector<float> fa(32), fb(32);
    float* planes[2] = {fa.data(), fb.data()};
    check(r.readFramesFloat(planes, 32, 0) <= 32);
    r.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeInput(data, size);
    {
        CAiffFileRead aiff;
        exercise(aiff, size);
    }
    {
        CAifcSowtFileRead aifc;
        exercise(aifc, size);
    }
    return 0;
}

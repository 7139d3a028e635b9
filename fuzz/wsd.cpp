// Fuzzes the WSD reader on arbitrary files, including its text blocks.
// Invariants: open never crashes; an open file has 1 or 2 channels, a non-zero rate and no more frames than
// the file holds bits per channel; reads deliver at most what was asked and fill the rest; the position
// never passes the frame count; there are no markers.
#include "readers/CWsdFileRead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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
    static const int fd = memfd_create("fuzz-wsd", 0);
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

uint64_t tailValue(const uint8_t* data, size_t size, size_t back)
{
    uint64_t v = 0;
    for (size_t i = 0; i < 4 && back + i < size; ++i)
        v = (v << 8) | data[size - 1 - back - i];
    return v;
}

void readSome(CWsdFileRead& r, int rounds)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeInput(data, size);
    CWsdFileRead r;
    if (r.open(inputPath()) != 0)
        return 0;
    check(r.getChannelCount() == 1 || r.getChannelCount() == 2);
    check(r.getSampleRate() != 0);
    check(r.getFrameCount() >= 0 && static_cast<uint64_t>(r.getFrameCount()) <= size * 8);
    check(r.getArtworkSize() == 0);
    check(r.getMarkerFrames().empty());
    readSome(r, 8);

    const int64_t total = r.getFrameCount();
    const int64_t start = static_cast<int64_t>(tailValue(data, size, 0) % static_cast<uint64_t>(total + 2)) - 1;
    const int64_t end = static_cast<int64_t>(tailValue(data, size, 4) % static_cast<uint64_t>(total + 2)) - 1;
    check(r.setPlayRange(start, end));
    check(r.getFrameCount() >= 0 && r.getFrameCount() <= total);
    check(r.getPlayRangeStart() >= 0 && r.getPlayRangeStart() + r.getFrameCount() <= total);
    readSome(r, 4);
    const int64_t pos = r.seek(r.getFrameCount() / 2);
    check(pos >= 0 && pos <= r.getFrameCount());
    readSome(r, 4);
    if (r.reopen())
        check(r.getFrameCount() >= 0 && r.getFrameCount() <= total);
    return 0;
}

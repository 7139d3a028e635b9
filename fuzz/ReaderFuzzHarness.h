#pragma once
// The harness the reader and parser fuzz targets share: a failed invariant traps, and the input is handed to
// the readers as a file that they open by path.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzzharness
{

/// Stops the run with a crash that libFuzzer reports when an invariant does not hold.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

/// The input as a file: an in-memory file named `name`, created on first use and reopened by path through /proc.
class InputFile
{
public:
    explicit InputFile(const char* name) : fd(memfd_create(name, 0)), path(L"/proc/self/fd/" + std::to_wstring(fd))
    {
        check(fd >= 0);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// Replaces the file's content with the input.
    void write(const uint8_t* data, size_t size) const
    {
        check(ftruncate(fd, 0) == 0);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            check(n > 0);
            done += static_cast<size_t>(n);
        }
    }
    const std::wstring& getPath() const { return path; }

private:
    int fd;
    std::wstring path;
};

/// Writes the input into the target's one input file and returns the path to open.
inline const std::wstring& writeInput(const char* name, const uint8_t* data, size_t size)
{
    static const InputFile file(name);
    file.write(data, size);
    return file.getPath();
}

/// Up to four bytes read backward from `back` bytes before the input's end, as a number; chooses values such
/// as play ranges from the input without disturbing its start, where the formats keep their headers.
inline uint64_t tailValue(const uint8_t* data, size_t size, size_t back)
{
    uint64_t v = 0;
    for (size_t i = 0; i < 4 && back + i < size; ++i)
        v = (v << 8) | data[size - 1 - back - i];
    return v;
}

/// Reads a PCM reader's play range to its end in blocks of `block` frames, into planes from index `offset`:
/// every read delivers at most what was asked, and all reads together no more than the play range and the file
/// hold.
template <class PcmReader> void readPcmToEnd(PcmReader& r, int64_t block, int64_t offset, size_t fileSize)
{
    const unsigned channels = r.getChannelCount();
    std::vector<int32_t> a(static_cast<size_t>(block + offset)), b(static_cast<size_t>(block + offset));
    int32_t* planes[2] = {a.data(), channels > 1 ? b.data() : nullptr};
    const int64_t frames = r.getFrameCount();
    int64_t total = 0;
    for (int64_t i = 0; i <= frames / block + 1; ++i) {
        const int64_t n = r.readFramesRaw(planes, block, offset);
        check(n >= 0 && n <= block);
        total += n;
        if (n < block)
            break;
    }
    check(total <= frames);
    check(static_cast<uint64_t>(total) * channels * (r.getBitsPerSample() / 8) <= fileSize);
}

/// A seek is reported at once and applied by the next read: the position is where the seek landed, and after
/// a read that delivered all it was asked, that many frames further. read() returns {frames asked, delivered}.
template <class Reader, class Read> void checkSeekThenRead(Reader& r, int64_t frame, Read read)
{
    const int64_t landed = r.seek(frame);
    check(landed >= 0 && landed <= r.getFrameCount());
    check(r.getPosition() == landed);
    const auto [asked, got] = read();
    check(got >= 0 && got <= asked);
    check(r.getPosition() >= landed && r.getPosition() <= r.getFrameCount());
    if (got == asked)
        check(r.getPosition() == landed + got);
}

} // namespace fuzzharness

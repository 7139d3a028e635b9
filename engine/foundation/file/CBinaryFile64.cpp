/*
 * Reads and writes a file through one POSIX descriptor and searches it for tagged chunks. Reads go
 * through readFully, which repeats the system call until the count is complete; integer reads give
 * it a zero-filled buffer, so a short read still yields a value. The chunk searches share
 * walkChunks, which moves the shared position from header to header and leaves it on the chunk
 * found or back at the start. A walk takes the lock per operation, not throughout, so the position
 * must belong to the calling thread meanwhile.
 */
#include "engine/foundation/file/CBinaryFile64.h"

#include "engine/foundation/util/ByteOrder.h"
#include "engine/foundation/util/TextHelpers.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string toUtf8(const std::wstring& path)
{
    return juce::String(path.c_str()).toStdString();
}

int64_t roundUpToEven(int64_t size)
{
    // Chunk data is padded to an even length: 5 gives 6, and 6 stays 6. walkChunks calls this only
    // for sizes below the bytes left, so the addition cannot overflow.
    return (size + 1) & ~static_cast<int64_t>(1);
}

// Reads until n bytes came or the file ended: at offset (pread, the shared position untouched), or at the
// shared position when offset is negative. The count read; 0 on an error.
int readFully(int descriptor, uint8_t* out, int n, int64_t offset)
{
    int done = 0;
    while (done < n) {
        const size_t want = static_cast<size_t>(n - done);
        const ssize_t got = offset < 0 ? ::read(descriptor, out + done, want)
                                       : ::pread(descriptor, out + done, want, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // An error gives 0 even when earlier rounds delivered bytes, so 0 does not mean an
            // untouched buffer.
            return 0;
        }
        if (got == 0)
            break;
        done += static_cast<int>(got);
    }
    return done;
}

} // namespace

CBinaryFile64::CBinaryFile64() = default;

CBinaryFile64::~CBinaryFile64()
{
    if (descriptor != -1)
        ::close(descriptor);
}

int CBinaryFile64::open(const std::wstring& newPath)
{
    CScopedCriticalSection guard(lock);
    // close is not virtual in this class, so this releases the descriptor and the path only, not
    // what a derived reader keeps.
    if (descriptor != -1)
        close();
    // A path with an embedded zero would open a different, shorter path.
    if (newPath.empty() || newPath.find(L'\0') != std::wstring::npos) {
        path.clear();
        return -1;
    }
    path = newPath;
    // Close-on-exec whatever the flags: a program this one starts (the browser) must not hold the song's file.
    descriptor = ::open(toUtf8(path).c_str(), openFlags | O_CLOEXEC, static_cast<mode_t>(createMode));
    if (descriptor == -1)
        path.clear();
    return descriptor;
}

int CBinaryFile64::close()
{
    CScopedCriticalSection guard(lock);
    const int result = ::close(descriptor);
    descriptor = -1;
    path.clear();
    return result;
}

int CBinaryFile64::read(void* buffer, int n)
{
    if (n <= 0 || buffer == nullptr)
        return 0;
    CScopedCriticalSection guard(lock);
    return readFully(descriptor, static_cast<uint8_t*>(buffer), n, -1);
}

int CBinaryFile64::readAt(int64_t offset, void* buffer, int n)
{
    if (n <= 0 || buffer == nullptr || offset < 0)
        return 0;
    CScopedCriticalSection guard(lock);
    return readFully(descriptor, static_cast<uint8_t*>(buffer), n, offset);
}

int64_t CBinaryFile64::seek(int64_t offset, int origin)
{
    int whence;
    switch (origin) {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        return -1;
    }
    CScopedCriticalSection guard(lock);
    return ::lseek(descriptor, static_cast<off_t>(offset), whence);
}

int64_t CBinaryFile64::seekRelative(int64_t delta)
{
    // The position and the move are one step for other users of the file.
    CScopedCriticalSection guard(lock);
    const int64_t current = tell();
    const int64_t size = getSize();
    if (current < 0 || size < 0)
        return -1;
    int64_t target;
    // Comparing delta with the room left keeps the sum from overflowing: at 90 of 100 bytes, a
    // delta of 20 exceeds the 10 left and gives 100.
    if (delta < 0)
        target = delta < -current ? 0 : current + delta;
    else
        target = delta > size - current ? size : current + delta;
    // Applies when the position already lay past the end: from 150 in a 100-byte file, a delta of
    // -20 gives 130, then 100.
    if (target > size)
        target = size;
    return seek(target, 0);
}

int64_t CBinaryFile64::tell()
{
    CScopedCriticalSection guard(lock);
    return ::lseek(descriptor, 0, SEEK_CUR);
}

int64_t CBinaryFile64::getSize()
{
    // fstat leaves the position untouched.
    struct stat info {
    };
    if (::fstat(descriptor, &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

std::string CBinaryFile64::getPathUtf8() const
{
    return toUtf8(path);
}

uint64_t CBinaryFile64::readUInt(int n)
{
    if (n < 1)
        return 0;
    if (n > 8)
        n = 8;
    uint8_t bytes[8] = {};
    read(bytes, n);
    return readLittleEndianInt(bytes, n);
}

uint64_t CBinaryFile64::readUIntBE(int n)
{
    if (n < 1)
        return 0;
    if (n > 8)
        n = 8;
    uint8_t bytes[8] = {};
    read(bytes, n);
    return readBigEndianInt(bytes, n);
}

int CBinaryFile64::writeUInt(uint64_t value, int n)
{
    if (n < 1)
        return 0;
    if (n > 8)
        n = 8;
    uint8_t bytes[8];
    writeLittleEndianInt(bytes, value, n);
    // Held over all rounds, so the bytes of one value stay together among users of the lock.
    // Unlike a read, a failed write returns the count already done.
    CScopedCriticalSection guard(lock);
    int done = 0;
    while (done < n) {
        const ssize_t put = ::write(descriptor, bytes + done, static_cast<size_t>(n - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (put == 0)
            break;
        done += static_cast<int>(put);
    }
    return done;
}

int64_t CBinaryFile64::searchEnd(int64_t start, int64_t limit)
{
    const int64_t size = getSize();
    // Subtracting avoids an overflow of start + limit. With start 100 and limit 50 in a 120-byte
    // file, 50 exceeds the 20 left and the end is 120. A failed getSize passes through as -1, so
    // the walk does not begin.
    if (limit < 0 || start < 0 || limit > size - start)
        return size;
    return start + limit;
}

int CBinaryFile64::readFourCC(char id[4])
{
    // Bytes that a short read does not fill stay zero.
    id[0] = id[1] = id[2] = id[3] = 0;
    return read(id, 4);
}

int64_t CBinaryFile64::walkChunks(const char* id, const char* type, int64_t limit, int sizeBytes)
{
    const int64_t headerSize = 4 + sizeBytes;
    const int64_t start = tell();
    const int64_t end = searchEnd(start, limit);
    int64_t header = start;
    // header turns negative when the seek at the bottom fails, which ends the walk.
    while (header >= 0 && header < end) {
        char chunkId[4];
        readFourCC(chunkId);
        uint64_t rawSize = readUInt(sizeBytes);
        // readUInt is virtual; the mask holds a 4-byte size to 32 bits whatever an override
        // returns, so it cannot turn negative.
        if (sizeBytes == 4)
            rawSize &= 0xFFFFFFFFu;
        // An 8-byte size past INT64_MAX reads as negative and, like a size of 0, ends the search.
        const auto size = static_cast<int64_t>(rawSize);
        // This also stops the walk at the end of the file, where size bytes that were not filled
        // count as zero.
        if (size < 1)
            break;
        if (isFourCC(chunkId, id)) {
            if (size > INT64_MAX - headerSize)
                break; // no real chunk is this large
            bool typeMatches = true;
            if (type != nullptr) {
                char chunkType[4];
                readFourCC(chunkType);
                // The type belongs to the chunk's data, so its four bytes are already counted in
                // size. On a mismatch the absolute seek below makes up for having read them.
                typeMatches = isFourCC(chunkType, type);
            }
            if (typeMatches) {
                seek(header, 0);
                return size + headerSize;
            }
        }
        // A chunk that runs to or past the end of the search leaves nothing after it to look at.
        const int64_t dataStart = header + headerSize;
        if (size >= end - dataStart)
            break;
        // With 4-byte sizes, a header at 12 and a size of 5 put the data at 20 and the next header
        // at 26.
        header = seek(dataStart + roundUpToEven(size), 0);
    }
    seek(start, 0);
    return 0;
}

int64_t CBinaryFile64::findChunk(const char* id, int64_t limit)
{
    return walkChunks(id, nullptr, limit, 4);
}

int64_t CBinaryFile64::findChunkWithType(const char* id, const char* type, int64_t limit)
{
    return walkChunks(id, type, limit, 4);
}

int64_t CBinaryFile64::findChunk64(const char* id, int64_t limit)
{
    return walkChunks(id, nullptr, limit, 8);
}

int64_t CBinaryFile64::findChunk64WithType(const char* id, const char* type, int64_t limit)
{
    return walkChunks(id, type, limit, 8);
}

int CBinaryFile64::getFileDateTime(std::string& dateText, std::string& timeText)
{
    dateText = "    -  -  ";
    timeText = "  :  :  ";
    return 0;
}

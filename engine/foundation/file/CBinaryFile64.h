#pragma once
// A POSIX file opened by a wide path, read with 64-bit positions: integer reads of 1 to 8 bytes and the
// chunk searches of the RIFF/IFF family (4-byte sizes) and of DSDIFF (8-byte sizes). The base of every
// file, tag and image reader. The lock makes each single operation (read, seek, position query, close)
// atomic. The position is shared, so a seek and the read that follows it belong to one thread at a time;
// readAt reads at an offset without using or moving the shared position.
#include "engine/foundation/file/CCriticalSection.h"

#include <cstdint>
#include <string>

class CBinaryFile64
{
public:
    CBinaryFile64();
    virtual ~CBinaryFile64();
    CBinaryFile64(const CBinaryFile64&) = delete;
    CBinaryFile64& operator=(const CBinaryFile64&) = delete;

    /// Opens path with openFlags and createMode; the descriptor, or -1 (path cleared) on failure.
    /// An open file is closed first.
    int open(const std::wstring& path);
    /// Closes the descriptor, sets it to -1 and clears the path; the result of the system close.
    int close();
    bool isOpen() const { return descriptor != -1; }

    /// Reads up to n bytes under the lock; the count read, 0 on error or at the end of the file.
    int read(void* buffer, int n);
    /// Reads up to n bytes at offset, leaving the shared position where it is; the count read, 0 on error, at
    /// the end of the file or for a negative offset.
    int readAt(int64_t offset, void* buffer, int n);
    /// origin 0 start, 1 current, 2 end; the new position (-1 on error).
    int64_t seek(int64_t offset, int origin);
    /// Moves by delta, clamped to [0, file size]; the new position.
    int64_t seekRelative(int64_t delta);
    /// Current position.
    int64_t tell();
    /// File size; the position is left where it was.
    int64_t getSize();

    const std::wstring& getPath() const { return path; }
    std::string getPathUtf8() const;

    /// Reads n bytes (1 to 8) as a little-endian value; bytes a short read did not fill count as zero.
    virtual uint64_t readUInt(int n);
    /// Reads n bytes (1 to 8) as a big-endian value.
    uint64_t readUIntBE(int n);
    /// Writes the n low bytes (1 to 8) of value little-endian; the count written.
    virtual int writeUInt(uint64_t value, int n);

    /// Finds a RIFF/IFF chunk with this 4-character id from the current position within limit bytes (the
    /// whole file when negative). Found: positioned at its header, returns size + 8. Not found: back at the
    /// start, returns 0.
    int64_t findChunk(const char* id, int64_t limit);
    /// Finds a container chunk with this id whose data begins with type; returns size + 8 or 0.
    int64_t findChunkWithType(const char* id, const char* type, int64_t limit);
    /// DSDIFF chunks (8-byte sizes): returns size + 12 or 0.
    int64_t findChunk64(const char* id, int64_t limit);
    int64_t findChunk64WithType(const char* id, const char* type, int64_t limit);

    /// Sets the blank masks "    -  -  " and "  :  :  "; the file's date is not looked up. Returns 0.
    int getFileDateTime(std::string& dateText, std::string& timeText);

protected:
    std::wstring path;
    int descriptor = -1;
    int openFlags = 0;  // flags for the system open: read-only for every reader
    int createMode = 0; // permission bits for the system open
    CCriticalSection lock;

private:
    int64_t searchEnd(int64_t start, int64_t limit);
    /// The walk behind the four chunk searches: chunk headers of a 4-byte id and a sizeBytes-byte size (4 or 8),
    /// the chunk wanted having this id and, when type is not null, data beginning with type.
    int64_t walkChunks(const char* id, const char* type, int64_t limit, int sizeBytes);
    int readFourCC(char id[4]);
};

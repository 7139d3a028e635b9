#pragma once
// One file segment of a song: a file named by its path and a range of its frames.
#include <cstdint>
#include <string>

class CPlaylistFile
{
public:
    /// The end frame that means "to the end of the file".
    static constexpr uint64_t kToEndOfFile = ~uint64_t{0};

    CPlaylistFile();
    virtual ~CPlaylistFile();
    CPlaylistFile(const CPlaylistFile&) = delete;
    CPlaylistFile& operator=(const CPlaylistFile&) = delete;

    /// Sets path, first frame, frame after the last (kToEndOfFile: to the end) and file identity (0: unknown).
    void set(const std::wstring& newPath, uint64_t start, uint64_t end, uint32_t id);
    /// Copies the four fields of another entry.
    void assign(const CPlaylistFile& other);

    /// The path; the reference stays valid while the entry is unchanged.
    const std::wstring& getPath() const { return path; }
    uint64_t getStart() const { return startFrame; }
    uint64_t getEnd() const { return endFrame; }
    uint32_t getId() const { return fileId; }

private:
    std::wstring path;
    uint64_t startFrame = 0;
    uint64_t endFrame = kToEndOfFile;
    uint32_t fileId = 0;
};

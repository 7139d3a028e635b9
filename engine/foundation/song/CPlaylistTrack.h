#pragma once
// One track of a song section: file segments played one after the other. The track owns its entries.
#include "engine/foundation/song/CPlaylistFile.h"

#include <cstdint>
#include <vector>

class CPlaylistTrack
{
public:
    CPlaylistTrack();
    virtual ~CPlaylistTrack();
    CPlaylistTrack(const CPlaylistTrack&) = delete;
    CPlaylistTrack& operator=(const CPlaylistTrack&) = delete;

    uint32_t getFileCount() const;
    /// Appends a new default entry and returns it (owned by the track).
    CPlaylistFile* addFile();
    /// The entry at index; null when index is not below the count.
    CPlaylistFile* getFile(uint32_t index) const;
    /// Replaces the entries with new copies of the other track's entries.
    void assign(const CPlaylistTrack& other);

private:
    void clear();
    std::vector<CPlaylistFile*> files;
};

#pragma once
// What one playable song is made of: sections played in order, each of tracks played side by side, each of
// file segments played in order; plus the song's marker positions. A plain tree of owned heap objects that
// does no input or output.
#include "engine/foundation/song/CPlaylistSection.h"

#include <cstdint>
#include <vector>

class CPlaylistSong
{
public:
    CPlaylistSong();
    virtual ~CPlaylistSong();
    CPlaylistSong(const CPlaylistSong&) = delete;
    CPlaylistSong& operator=(const CPlaylistSong&) = delete;

    uint32_t getSectionCount() const;
    /// Appends a new empty section and returns it (owned by the song).
    CPlaylistSection* addSection();
    /// The section at index; null when index is not below the count.
    CPlaylistSection* getSection(uint32_t index) const;
    /// Replaces sections and markers with deep copies of the other song's.
    void assign(const CPlaylistSong& other);

    /// Marker positions in frames from the start of the song's first file segment; read and replaced directly.
    std::vector<uint64_t> markerFrames;

private:
    void clear();
    std::vector<CPlaylistSection*> sections;
};

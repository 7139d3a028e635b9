#pragma once
// One section of a song: tracks played side by side, their channels placed next to each other. The section
// owns its tracks.
#include "engine/foundation/song/CPlaylistTrack.h"

#include <cstdint>
#include <vector>

class CPlaylistSection
{
public:
    CPlaylistSection();
    virtual ~CPlaylistSection();
    CPlaylistSection(const CPlaylistSection&) = delete;
    CPlaylistSection& operator=(const CPlaylistSection&) = delete;

    uint32_t getTrackCount() const;
    /// Appends a new empty track and returns it (owned by the section).
    CPlaylistTrack* addTrack();
    /// The track at index; null when index is not below the count.
    CPlaylistTrack* getTrack(uint32_t index) const;
    /// Replaces the tracks with deep copies of the other section's tracks.
    void assign(const CPlaylistSection& other);

private:
    void clear();
    std::vector<CPlaylistTrack*> tracks;
};

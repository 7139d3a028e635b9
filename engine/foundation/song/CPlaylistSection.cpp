/*
 * Owns a section's tracks through raw pointers: addTrack creates them, clear deletes them, and the
 * destructor and assign both go through clear.
 */
#include "engine/foundation/song/CPlaylistSection.h"

CPlaylistSection::CPlaylistSection() = default;

CPlaylistSection::~CPlaylistSection()
{
    clear();
}

void CPlaylistSection::clear()
{
    // Last track first.
    while (!tracks.empty()) {
        delete tracks.back();
        tracks.pop_back();
    }
}

uint32_t CPlaylistSection::getTrackCount() const
{
    return static_cast<uint32_t>(tracks.size());
}

CPlaylistTrack* CPlaylistSection::addTrack()
{
    // Growing first keeps the push from throwing after the new, which would leak the track.
    tracks.reserve(tracks.size() + 1);
    tracks.push_back(new CPlaylistTrack());
    return tracks.back();
}

CPlaylistTrack* CPlaylistSection::getTrack(uint32_t index) const
{
    return index < tracks.size() ? tracks[index] : nullptr;
}

void CPlaylistSection::assign(const CPlaylistSection& other)
{
    if (&other == this)
        return;
    // Reached only for another section; on itself this would delete the tracks to be copied.
    clear();
    for (const CPlaylistTrack* source : other.tracks)
        addTrack()->assign(*source);
}

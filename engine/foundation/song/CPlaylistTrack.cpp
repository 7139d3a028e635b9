/*
 * Keeps the file segments of a track in play order as heap objects it owns; assign builds new
 * copies, so two tracks never share an entry.
 */
#include "engine/foundation/song/CPlaylistTrack.h"

CPlaylistTrack::CPlaylistTrack() = default;

CPlaylistTrack::~CPlaylistTrack()
{
    clear();
}

void CPlaylistTrack::clear()
{
    // Last entry first.
    while (!files.empty()) {
        delete files.back();
        files.pop_back();
    }
}

uint32_t CPlaylistTrack::getFileCount() const
{
    return static_cast<uint32_t>(files.size());
}

CPlaylistFile* CPlaylistTrack::addFile()
{
    files.reserve(files.size() + 1); // so that the push cannot fail after the new
    files.push_back(new CPlaylistFile());
    // The entry stays at this address when the vector grows later, so callers may keep the pointer
    // until clear deletes it.
    return files.back();
}

CPlaylistFile* CPlaylistTrack::getFile(uint32_t index) const
{
    return index < files.size() ? files[index] : nullptr;
}

void CPlaylistTrack::assign(const CPlaylistTrack& other)
{
    if (&other == this)
        return;
    clear();
    for (const CPlaylistFile* source : other.files)
        addFile()->assign(*source);
}

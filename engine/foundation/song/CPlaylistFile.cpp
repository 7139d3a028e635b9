/*
 * Holds one file segment as plain values: set stores range and id unchecked, and a track reader
 * tests them when it opens the segment.
 */
#include "engine/foundation/song/CPlaylistFile.h"

CPlaylistFile::CPlaylistFile() = default;
CPlaylistFile::~CPlaylistFile() = default;

void CPlaylistFile::set(const std::wstring& newPath, uint64_t start, uint64_t end, uint32_t id)
{
    path = newPath;
    startFrame = start;
    endFrame = end;
    fileId = id;
}

void CPlaylistFile::assign(const CPlaylistFile& other)
{
    if (&other == this)
        return;
    set(other.path, other.startFrame, other.endFrame, other.fileId);
}

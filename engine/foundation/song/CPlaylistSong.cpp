/*
 * Owns the sections of a song and carries its markers. clear deletes the sections but leaves
 * markerFrames alone, so assign empties both before it copies.
 */
#include "engine/foundation/song/CPlaylistSong.h"

CPlaylistSong::CPlaylistSong() = default;

CPlaylistSong::~CPlaylistSong()
{
    clear();
}

void CPlaylistSong::clear()
{
    // Last section first.
    while (!sections.empty()) {
        delete sections.back();
        sections.pop_back();
    }
}

uint32_t CPlaylistSong::getSectionCount() const
{
    return static_cast<uint32_t>(sections.size());
}

CPlaylistSection* CPlaylistSong::addSection()
{
    // With room made first, the push cannot throw and lose the new section.
    sections.reserve(sections.size() + 1);
    sections.push_back(new CPlaylistSection());
    return sections.back();
}

CPlaylistSection* CPlaylistSong::getSection(uint32_t index) const
{
    return index < sections.size() ? sections[index] : nullptr;
}

void CPlaylistSong::assign(const CPlaylistSong& other)
{
    if (&other == this)
        return;
    clear();
    markerFrames.clear();
    // Copies go down the tree: each section copies its tracks, and each track its files.
    for (const CPlaylistSection* source : other.sections)
        addSection()->assign(*source);
    markerFrames = other.markerFrames;
}

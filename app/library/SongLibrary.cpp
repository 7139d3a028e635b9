#include "app/library/SongLibrary.h"

SongLibrary::~SongLibrary() = default;

int32_t SongLibrary::category()
{
    return 0;
}

uint64_t SongLibrary::songNumber()
{
    return 0;
}

SongArray SongLibrary::allSongs()
{
    return {};
}

SongArray SongLibrary::querySongs(const SongQuery&)
{
    return {};
}

SongPropertyPtr SongLibrary::queryOneSong(const SongQuery& query)
{
    SongArray found = querySongs(query);
    return found.size() == 1 ? found.front() : nullptr;
}

uint64_t SongLibrary::albumNumber()
{
    return 0;
}

AlbumArray SongLibrary::allAlbums()
{
    return {};
}

AlbumPropertyPtr SongLibrary::queryOneAlbum(const AlbumQuery& query)
{
    AlbumArray found = queryAlbums(query);
    return found.size() == 1 ? found.front() : nullptr;
}

AlbumArray SongLibrary::queryAlbums(const AlbumQuery&)
{
    return {};
}

uint64_t SongLibrary::artistNumber()
{
    return 0;
}

ArtistArray SongLibrary::allArtists()
{
    return {};
}

bool SongLibrary::existSong(uint64_t)
{
    return false;
}

bool SongLibrary::deleteSong(uint64_t)
{
    return false;
}

bool SongLibrary::isDeletableSong(uint64_t)
{
    return false;
}

juce::Image SongLibrary::retrieveSongArtwork(uint64_t, ArtworkSize)
{
    return {};
}

bool SongLibrary::existAlbum(uint64_t)
{
    return false;
}

bool SongLibrary::deleteAlbum(uint64_t)
{
    return false;
}

bool SongLibrary::isDeletableAlbum(uint64_t)
{
    return false;
}

#pragma once
// The catalogue interface that every song library implements: counts, full lists, selection by query,
// single-result lookups, existence and deletion of songs and albums, and a song's artwork. This base answers
// every question with nothing (0, empty lists, false, no image); a library overrides what it supports.
#include "app/library/AlbumProperty.h"
#include "app/library/AlbumQuery.h"
#include "app/library/ArtistProperty.h"
#include "app/library/ArtworkSize.h"
#include "app/library/SongProperty.h"
#include "app/library/SongQuery.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

class SongLibrary
{
public:
    SongLibrary() = default;
    virtual ~SongLibrary();
    SongLibrary(const SongLibrary&) = delete;
    SongLibrary& operator=(const SongLibrary&) = delete;

    /// Library kind: 0 base, 2 hi-res library.
    virtual int32_t category();
    virtual uint64_t songNumber();
    virtual SongArray allSongs();
    /// The records for which the query holds, in the library's order.
    virtual SongArray querySongs(const SongQuery& query);
    /// The one record querySongs finds; null when none or several match.
    SongPropertyPtr queryOneSong(const SongQuery& query);
    virtual uint64_t albumNumber();
    virtual AlbumArray allAlbums();
    /// The one album queryAlbums finds; null when none or several match.
    AlbumPropertyPtr queryOneAlbum(const AlbumQuery& query);
    virtual AlbumArray queryAlbums(const AlbumQuery& query);
    virtual uint64_t artistNumber();
    virtual ArtistArray allArtists();
    /// The song is known and its file is present.
    virtual bool existSong(uint64_t identifier);
    /// True when the song's file was deleted.
    virtual bool deleteSong(uint64_t identifier);
    virtual bool isDeletableSong(uint64_t identifier);
    /// The song's artwork; a null image when there is none.
    virtual juce::Image retrieveSongArtwork(uint64_t identifier, ArtworkSize preferredSize);
    virtual bool existAlbum(uint64_t albumIdentifier);
    virtual bool deleteAlbum(uint64_t albumIdentifier);
    virtual bool isDeletableAlbum(uint64_t albumIdentifier);
};

#pragma once
// The album record: a group of songs as the hi-res library's grouping forms it.
#include "app/library/SongProperty.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AlbumProperty;
using AlbumPropertyPtr = std::shared_ptr<AlbumProperty>;
using AlbumArray = std::vector<AlbumPropertyPtr>;

class AlbumProperty
{
public:
    /// A record with a freshly drawn identifier, texts absent, no songs.
    AlbumProperty();
    /// Copies every stored property; the songs array is copied shallowly (the same song records).
    AlbumProperty(const AlbumProperty& other);
    AlbumProperty& operator=(const AlbumProperty& other);
    /// A new record equal to this one, sharing its song records.
    AlbumPropertyPtr copy() const;

    /// Never 0.
    uint64_t albumIdentifier() const { return albumIdentifier_.load(std::memory_order_relaxed); }
    /// Stores the identifier; 0 stores a freshly drawn one instead.
    void setAlbumIdentifier(uint64_t value);

    const OptionalText& albumTitle() const { return albumTitle_; }
    void setAlbumTitle(OptionalText value) { albumTitle_ = std::move(value); }
    const OptionalText& sortAlbumTitle() const { return sortAlbumTitle_; }
    void setSortAlbumTitle(OptionalText value) { sortAlbumTitle_ = std::move(value); }
    const OptionalText& albumArtist() const { return albumArtist_; }
    void setAlbumArtist(OptionalText value) { albumArtist_ = std::move(value); }
    const OptionalText& sortAlbumArtist() const { return sortAlbumArtist_; }
    void setSortAlbumArtist(OptionalText value) { sortAlbumArtist_ = std::move(value); }
    bool compilation() const { return compilation_; }
    void setCompilation(bool value) { compilation_ = value; }
    /// Format name shared by the album's songs.
    const OptionalText& format() const { return format_; }
    void setFormat(OptionalText value) { format_ = std::move(value); }
    /// Hz, shared by the album's songs.
    uint64_t sampleRate() const { return sampleRate_; }
    void setSampleRate(uint64_t value) { sampleRate_ = value; }
    /// The songs in play order (disc, then track).
    const SongArray& songs() const { return songs_; }
    void setSongs(SongArray value) { songs_ = std::move(value); }
    /// The first song; null when there is none.
    SongPropertyPtr representativeSong() const;

private:
    std::atomic<uint64_t> albumIdentifier_;
    OptionalText albumTitle_;
    OptionalText sortAlbumTitle_;
    OptionalText albumArtist_;
    OptionalText sortAlbumArtist_;
    bool compilation_ = false;
    OptionalText format_;
    uint64_t sampleRate_ = 0;
    SongArray songs_;
};

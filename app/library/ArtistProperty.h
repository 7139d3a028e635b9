#pragma once
// The artist record: one album artist with the songs credited to it.
#include "app/library/SongProperty.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ArtistProperty;
using ArtistPropertyPtr = std::shared_ptr<ArtistProperty>;
using ArtistArray = std::vector<ArtistPropertyPtr>;

class ArtistProperty
{
public:
    /// A record with a freshly drawn identifier, texts absent, no songs.
    ArtistProperty();
    /// Copies every stored property; the songs array is copied shallowly (the same song records).
    ArtistProperty(const ArtistProperty& other);
    ArtistProperty& operator=(const ArtistProperty& other);
    /// A new record equal to this one, sharing its song records.
    ArtistPropertyPtr copy() const;

    /// Never 0.
    uint64_t artistIdentifier() const { return artistIdentifier_.load(std::memory_order_relaxed); }
    /// Stores the identifier; 0 stores a freshly drawn one instead.
    void setArtistIdentifier(uint64_t value);

    const OptionalText& artist() const { return artist_; }
    void setArtist(OptionalText value) { artist_ = std::move(value); }
    const OptionalText& sortArtist() const { return sortArtist_; }
    void setSortArtist(OptionalText value) { sortArtist_ = std::move(value); }
    const SongArray& songs() const { return songs_; }
    void setSongs(SongArray value) { songs_ = std::move(value); }
    /// The first song; null when there is none.
    SongPropertyPtr representativeSong() const;

private:
    std::atomic<uint64_t> artistIdentifier_;
    OptionalText artist_;
    OptionalText sortArtist_;
    SongArray songs_;
};

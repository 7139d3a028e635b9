/*
 * Copies artist records and replaces a 0 identifier with a drawn one. A copy keeps the identifier
 * of its source, so the two cannot be told apart by it.
 */
#include "app/library/ArtistProperty.h"

ArtistProperty::ArtistProperty() : artistIdentifier_(SongProperty::uniqueID()) {}

ArtistProperty::ArtistProperty(const ArtistProperty& other)
    : artistIdentifier_(other.artistIdentifier()), artist_(other.artist_), sortArtist_(other.sortArtist_),
      songs_(other.songs_)
{
}

ArtistProperty& ArtistProperty::operator=(const ArtistProperty& other)
{
    if (this != &other) {
        // The copy holds its own references to the songs before the old list is released.
        ArtistProperty copied(other);
        artistIdentifier_.store(copied.artistIdentifier(), std::memory_order_relaxed);
        artist_ = std::move(copied.artist_);
        sortArtist_ = std::move(copied.sortArtist_);
        songs_ = std::move(copied.songs_);
    }
    return *this;
}

ArtistPropertyPtr ArtistProperty::copy() const
{
    return std::make_shared<ArtistProperty>(*this);
}

void ArtistProperty::setArtistIdentifier(uint64_t value)
{
    // Each call with 0 draws again, so repeating it changes the identifier.
    artistIdentifier_.store(value != 0 ? value : SongProperty::uniqueID(), std::memory_order_relaxed);
}

SongPropertyPtr ArtistProperty::representativeSong() const
{
    return songs_.empty() ? nullptr : songs_.front();
}

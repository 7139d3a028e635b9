/*
 * Gives the album record its copying and its rule for identifiers. The atomic identifier cannot be
 * copied by default, so the copy operations are spelled out, and copy() and assignment both build
 * on the copy constructor.
 */
#include "app/library/AlbumProperty.h"

AlbumProperty::AlbumProperty() : albumIdentifier_(SongProperty::uniqueID()) {}

// A member added to the class must be listed here and in operator=, or copies miss it.
AlbumProperty::AlbumProperty(const AlbumProperty& other)
    : albumIdentifier_(other.albumIdentifier()), albumTitle_(other.albumTitle_), sortAlbumTitle_(other.sortAlbumTitle_),
      albumArtist_(other.albumArtist_), sortAlbumArtist_(other.sortAlbumArtist_), compilation_(other.compilation_),
      format_(other.format_), sampleRate_(other.sampleRate_), songs_(other.songs_)
{
}

AlbumProperty& AlbumProperty::operator=(const AlbumProperty& other)
{
    if (this != &other) {
        // Copying everything first means a failed allocation leaves this record as it was; the
        // moves below only take over the copied buffers.
        AlbumProperty copied(other);
        albumIdentifier_.store(copied.albumIdentifier(), std::memory_order_relaxed);
        albumTitle_ = std::move(copied.albumTitle_);
        sortAlbumTitle_ = std::move(copied.sortAlbumTitle_);
        albumArtist_ = std::move(copied.albumArtist_);
        sortAlbumArtist_ = std::move(copied.sortAlbumArtist_);
        compilation_ = copied.compilation_;
        format_ = std::move(copied.format_);
        sampleRate_ = copied.sampleRate_;
        songs_ = std::move(copied.songs_);
    }
    return *this;
}

AlbumPropertyPtr AlbumProperty::copy() const
{
    return std::make_shared<AlbumProperty>(*this);
}

void AlbumProperty::setAlbumIdentifier(uint64_t value)
{
    albumIdentifier_.store(value != 0 ? value : SongProperty::uniqueID(), std::memory_order_relaxed);
}

SongPropertyPtr AlbumProperty::representativeSong() const
{
    // front() on an empty vector is undefined, hence the test.
    return songs_.empty() ? nullptr : songs_.front();
}

#pragma once
// A predicate over album records, built by one of the initialisers and handed to a library's queryAlbums or
// queryOneAlbum. Immutable once made.
#include "app/library/AlbumProperty.h"

#include <cstdint>
#include <functional>
#include <string>

class AlbumQuery
{
public:
    using Predicate = std::function<bool(const AlbumProperty&)>;

    /// Matches the album whose identifier equals the given one.
    static AlbumQuery initWithAlbumIdentifier(uint64_t albumIdentifier);
    /// Matches the albums whose albumArtist equals the text (case-sensitive, canonical equivalence).
    static AlbumQuery initWithAlbumArtist(const std::string& albumArtist);
    /// Matches the albums whose compilation flag equals the given one.
    static AlbumQuery initWithCompilation(bool compilation);
    /// Matches the albums whose format equals the text (case-sensitive, canonical equivalence).
    static AlbumQuery initWithFormat(const std::string& format);
    /// Matches the albums whose sample rate equals the given rate in Hz.
    static AlbumQuery initWithSampleRate(uint64_t sampleRate);

    /// Runs the stored predicate; false when none is set.
    bool predicate(const AlbumProperty& album) const { return query_ && query_(album); }
    const Predicate& query() const { return query_; }
    void setQuery(Predicate predicate) { query_ = std::move(predicate); }

private:
    explicit AlbumQuery(Predicate predicate) : query_(std::move(predicate)) {}

    Predicate query_;
};

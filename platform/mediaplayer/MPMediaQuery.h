#pragma once
// A query of the default media library: filter predicates (all must hold) and a grouping that turns the
// matching items into collections. Each call of items() or collections() reads the library as it is then.
//
// Orders: songs by title (the sort title when the file has one), albums by album title, artists, album
// artists, composers and genres by name, playlists by name; an album's items by disc and track number, the
// items of other groups by album, then disc and track; a playlist's items in the file's order. Names compare
// as people expect: case and accents second, numbers by value. Items without the grouping property form one
// group of their own. A song without an album artist that is not part of a compilation is grouped under its
// artist (MPMediaItem::albumArtist).
#include "platform/mediaplayer/MPMediaPropertyPredicate.h"
#include "platform/mediaplayer/MediaPlayerTypes.h"

#include <memory>
#include <vector>

class MPMediaItem;
class MPMediaItemCollection;

class MPMediaQuery
{
public:
    /// Every item of the library (songs and films), grouped by title.
    MPMediaQuery();

    /// The songs (music items), one collection per song.
    static MPMediaQuery songsQuery();
    /// The songs, grouped by album.
    static MPMediaQuery albumsQuery();
    /// The songs, grouped by artist.
    static MPMediaQuery artistsQuery();
    /// The songs, grouped by composer.
    static MPMediaQuery composersQuery();
    /// The songs, grouped by genre.
    static MPMediaQuery genresQuery();
    /// The songs of compilations, grouped by album.
    static MPMediaQuery compilationsQuery();
    /// The playlists; their collections are MPMediaPlaylist objects.
    static MPMediaQuery playlistsQuery();

    void addFilterPredicate(const MPMediaPropertyPredicate& predicate);
    const std::vector<MPMediaPropertyPredicate>& filterPredicates() const { return predicates; }
    void setGroupingType(MPMediaGrouping grouping) { groupingType_ = grouping; }
    MPMediaGrouping groupingType() const { return groupingType_; }

    /// The matching items, in the order of the collections.
    std::vector<std::shared_ptr<MPMediaItem>> items() const;
    /// The matching items grouped. Playlists stay listed when none of their items matches.
    std::vector<std::shared_ptr<MPMediaItemCollection>> collections() const;

private:
    std::vector<MPMediaPropertyPredicate> predicates;
    MPMediaGrouping groupingType_ = MPMediaGroupingTitle;
};

#pragma once
// The Albums page of the hi-res browser (also the albums of one genre): albums in sections by sort album title
// (else album title without its article), in the library's order, each described by its songs and minutes,
// marked while it plays from an album list, deletable as a whole, opened in the album tracks screen. The albums
// of a genre are those with songs of the genre, each row holding just those songs: the genre's count is what it
// opens on.
#include "app/browser/VRLHiResListData.h"

#include "app/library/AlbumProperty.h"

#include <optional>
#include <set>

/// What every hi-res list of albums shares: the album of a row, the album-row mark (of the host the screen
/// gives; null: none), deletion of the whole album and opening it in the album tracks screen.
class VRLHiResAlbumRows : public VRLHiResSectionedData<AlbumPropertyPtr>
{
public:
    /// The album-row mark: false without a host; none when there is no album (the mark stays); false unless the
    /// host's current song is a hi-res song started from an album list and belongs to the album; then true while
    /// playing.
    static std::optional<bool> albumNowPlaying(const VRLHost* host, const AlbumProperty* album);

    const AlbumProperty* retrieveAlbumByNSIndexPath(int64_t section, int64_t row) const;
    std::optional<bool> isNowPlaying(int64_t section, int64_t row) const;
    /// A row that holds the whole album and whose album has a file that can be deleted.
    bool isDeletableAlbum(int64_t section, int64_t row) const;
    /// Removes the album's song files through the library and its row (a row of the whole album only); true when
    /// any file went.
    bool deleteAlbum(int64_t section, int64_t row);
    /// The album tracks screen of the row's album, titled with its album title; none without an album.
    std::optional<VRLHiResPushRequest> selectTableByIndex(int64_t section, int64_t row) const;

protected:
    VRLHiResAlbumRows(const std::string& screenName, bool kanaHeads, SongLibrary& library, VRLHost* host);
    /// False for a row that holds only some of its album's songs: deleting the album would take songs the row
    /// does not show.
    virtual bool holdsWholeAlbum(const AlbumProperty&) const { return true; }

private:
    VRLHost* host;
};

class VRLHiResAlbumsData : public VRLHiResAlbumRows
{
public:
    /// Loads at once and observes the library from creation; a library change pops the screen's stack first.
    /// Rows are marked while they play on `host`.
    VRLHiResAlbumsData(SongLibrary& library, VRLHost* host);
    VRLHiResAlbumsData(SongLibrary& library, bool kanaHeads, VRLHost* host);

    /// Lists only the albums with songs of this genre, each with those songs only; loads again (no table
    /// reload).
    void setGenreFiltered(std::optional<std::string> genre);
    const std::optional<std::string>& genreFiltered() const { return genre; }

    void loadData() override;

    /// The section key of an album: the representative's sort album title as stored, else the album title the row
    /// shows (its validated one: the folder's name for an untagged album) without the article, upper-cased.
    static std::string keyOfAlbum(const AlbumProperty& album);
    /// "N song(s)[, M min]" of the songs.
    static std::string createDescString(const SongArray& songs);

protected:
    bool holdsWholeAlbum(const AlbumProperty& album) const override;

private:
    std::optional<std::string> genre;
    /// The rows that hold part of their album (copies holding the genre's songs).
    std::set<const AlbumProperty*> partAlbums;
};

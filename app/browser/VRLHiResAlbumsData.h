#pragma once
// The Albums page of the hi-res browser (also the albums of one genre): albums in sections by sort album title
// (else album title without its article), in the library's order, each described by its songs and minutes,
// marked while it plays from an album list, deletable as a whole, opened in the album tracks screen.
#include "app/browser/VRLHiResListData.h"

#include "app/library/AlbumProperty.h"

#include <optional>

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
    bool isDeletableAlbum(int64_t section, int64_t row) const;
    /// Removes the album's song files through the library and its row; true when any file went.
    bool deleteAlbum(int64_t section, int64_t row);
    /// The album tracks screen of the row's album, titled with its album title; none without an album.
    std::optional<VRLHiResPushRequest> selectTableByIndex(int64_t section, int64_t row) const;

protected:
    VRLHiResAlbumRows(const std::string& screenName, bool kanaHeads, SongLibrary& library, VRLHost* host);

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

    /// Lists only the albums whose representative song has this genre; loads again (no table reload).
    void setGenreFiltered(std::optional<std::string> genre);
    const std::optional<std::string>& genreFiltered() const { return genre; }

    void loadData() override;

    /// The section key of an album: the representative's sort album title as stored, else the album title the row
    /// shows (its validated one: the folder's name for an untagged album) without the article, upper-cased.
    static std::string keyOfAlbum(const AlbumProperty& album);
    /// "N song(s)[, M min]" of the songs.
    static std::string createDescString(const SongArray& songs);

private:
    std::optional<std::string> genre;
};

#pragma once
// The Artists page of the hi-res browser: one row per album artist of the present songs, shown by its folded
// text (article removed, upper-cased), filed by the sort album artist, sorted by the folded text without a
// further article; described by its albums and songs; opened as its albums, oldest first.
#include "app/browser/VRLHiResListData.h"

#include <map>

/// One row: the folded text shown, the album artist it stands for, and its first present song.
struct VRLHiResArtistRow {
    std::string rowText;
    std::string albumArtist;
    SongPropertyPtr representative;
};

class VRLHiResArtistsData : public VRLHiResSectionedData<VRLHiResArtistRow>
{
public:
    /// Loads at once and observes the library from creation; a library change pops the screen's stack first.
    explicit VRLHiResArtistsData(SongLibrary& library);
    VRLHiResArtistsData(SongLibrary& library, bool kanaHeads);

    void loadData() override;

    /// The folded text of an album artist: trimArticle, upper-cased.
    static std::string rowTextOf(const std::string& albumArtist);

    /// The album artist of the row ("" out of range). Two album artists that fold to the same text keep
    /// their own rows, each opening its own artist.
    std::string retrieveAlbumArtistByNSIndexPath(int64_t section, int64_t row) const;
    /// The folded text shown on the row ("" out of range).
    std::string retrieveRowText(int64_t section, int64_t row) const;
    /// "A album(s), S song(s)" of the row's artist, asked of the library's albums; "" out of range.
    std::string descriptionOf(int64_t section, int64_t row) const;
    /// The song whose artwork stands for the row; null out of range.
    SongPropertyPtr representativeSong(int64_t section, int64_t row) const;
    /// The present songs of an album artist, in library order.
    const SongArray* songsOfAlbumArtist(const std::string& albumArtist) const;

    /// The albums of an album artist as song arrays: by year, then by title without article.
    std::vector<SongArray> albumsOfAlbumArtist(const std::string& albumArtist) const;
    /// The artist's album tracks screen, titled with the artist; none when the artist has no album.
    std::optional<VRLHiResPushRequest> selectTableByIndex(int64_t section, int64_t row) const;

private:
    std::map<std::string, SongArray> dict;
};

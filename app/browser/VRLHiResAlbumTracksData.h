#pragma once
// The data of the two album tracks screens: one section per album (the screen's own copies of the songs), a
// header with the album's title, album artist (format variant), song count and minutes, and year, one row per
// song (track number, title, duration, format). A tap plays the song with every song of the screen as the play
// list of the album kind; rows can be deleted; the song that plays is marked; songs whose files went are
// dropped on a library change (observed from view load).
#include "app/browser/VRLHiResListData.h"

class VRLHiResAlbumTracksData : public VRLHiResSongRowsData<VRLHiResListDataBase>
{
public:
    enum class Variant {
        Artists, ///< reached from artists, albums, compilations, composers and the album search
        Formats  ///< reached from formats and sample rates: the header also shows the album artist
    };

    /// The header texts of a section; hasAlbum is false for a section out of range or without songs.
    struct HeaderTexts {
        bool hasAlbum = false;
        std::string albumTitle;
        /// Formats variant only.
        std::optional<std::string> albumArtist;
        std::string songCountAndMinutes;
        /// Only when the first song's year is not 0.
        std::optional<std::string> year;
    };
    struct RowTexts {
        std::string trackNumber;
        std::string title;
        std::string duration;
        std::string format;
    };

    /// Taps play on `host` (null: nothing plays).
    VRLHiResAlbumTracksData(SongLibrary& library, VRLHost* host, Variant variant, const std::vector<SongArray>& albums);

    Variant variant() const { return kind; }
    const std::vector<SongArray>& albums() const { return data; }

    /// Drops the songs whose files went and the albums left empty (the data never grows).
    void loadData() override;
    /// True while the file of at least one song of the screen exists, asked of the library now (the data may not
    /// have dropped the songs whose files went yet).
    bool hasSongLeft() const;

    int64_t numberOfSections() const { return static_cast<int64_t>(data.size()); }
    int64_t numberOfRows(int64_t section) const;
    /// 96 for every section.
    double heightForHeader(int64_t) const { return 96.0; }

    HeaderTexts headerTexts(int64_t section) const;
    /// The first song of the section (its artwork heads the section); null when none.
    SongPropertyPtr headerSong(int64_t section) const;
    std::optional<RowTexts> rowTexts(int64_t section, int64_t row) const;

    const SongProperty* retrieveSong(int64_t section, int64_t row) const override;
    /// Plays the row's song with every song of the screen as the album-kind play list.
    bool selectTableByIndexPath(int64_t section, int64_t row);

protected:
    /// The album's section stays, even when empty.
    bool removeSongRow(int64_t section, int64_t row) override;

private:
    static std::string queueLabel(const void* screen);

    Variant kind;
    std::vector<SongArray> data;
};

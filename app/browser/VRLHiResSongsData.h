#pragma once
// The Songs page of the hi-res browser: every present song in sections by title (sort title first) with the
// leading article set aside, sorted by title, the count footer, the now-playing mark, deletion of a song's file
// and playing from the list with the list kind "songs".
#include "app/browser/VRLHiResListData.h"

#include <optional>

class VRLHiResSongsData : public VRLHiResSongRowsData<VRLHiResSectionedData<SongPropertyPtr>>
{
public:
    /// Loads at once and observes the library from creation. Heads with kana when Japanese comes first. Taps
    /// play on `host` (null: nothing plays).
    VRLHiResSongsData(SongLibrary& library, VRLHost* host);
    VRLHiResSongsData(SongLibrary& library, bool kanaHeads, VRLHost* host);

    /// When set, only songs of that format are listed; loads again (the table is not reloaded).
    void setFormatFiltered(std::optional<std::string> format);
    const std::optional<std::string>& formatFiltered() const { return format; }

    void loadData() override;

    /// Songs placed in sections by the last load (deletions do not change it).
    int64_t numOfSongs() const { return count; }
    /// "No Songs", "1 Song", "N Songs".
    std::string footerText() const;

    /// The section key of a song: its sort title, else its title, article removed and upper-cased.
    static std::string keyOfSong(const SongProperty& song);

    const SongProperty* retrieveSong(int64_t section, int64_t row) const override;
    /// Plays the row's song with the whole list; false when there is no song at the path (or no host).
    bool selectTableByIndex(int64_t section, int64_t row);

protected:
    bool removeSongRow(int64_t section, int64_t row) override { return removeRecord(section, row); }

private:
    std::optional<std::string> format;
    int64_t count = 0;
};

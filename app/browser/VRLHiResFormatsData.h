#pragma once
// The formats list of the hi-res More page: one row per format text of the present songs (case kept), filed by
// its first letter ("A" to "Z", else "#", never kana), sorted, described by its songs and minutes, opened as
// every album of the format. It holds data only while shown and rebuilds on a library change without popping.
#include "app/browser/VRLHiResListData.h"

#include <map>

class VRLHiResFormatsData : public VRLHiResSectionedData<std::string>
{
public:
    /// Loads nothing and observes nothing yet (the screen loads on appearance and observes from view load).
    explicit VRLHiResFormatsData(SongLibrary& library);

    void loadData() override;
    /// Drops the rows, the songs and the descriptions (the screen disappeared).
    void dropAll();

    /// The head of a text: the first of "A".."Z" that the upper-cased text begins with, else "#".
    static size_t sectionOfName(const std::vector<std::string>& heads, const std::string& name);
    /// Sorts albums (song arrays) by their first songs: titled before untitled, then by title without article,
    /// then with album artist before without, then by album artist; a total order, applied stably.
    static void sortAlbums(std::vector<SongArray>& albums);

    /// The format text of the row; none out of range.
    std::optional<std::string> retrieveFormatName(int64_t section, int64_t row) const;
    /// The description of the row's format; "" out of range.
    std::string retrieveFormatDescription(int64_t section, int64_t row) const;
    /// The first present song of the row's format (its artwork stands for the row); null when none.
    SongPropertyPtr representativeSong(int64_t section, int64_t row) const;
    /// Every album of the row's format on the format album tracks screen, titled with the format.
    std::optional<VRLHiResPushRequest> selectTableByIndex(int64_t section, int64_t row) const;

private:
    std::map<std::string, SongArray> dict;
    std::map<std::string, std::string> formatDescs;
};

#pragma once
// The genres list of the hi-res More page: one row per genre text of the present songs (case kept), filed by the
// upper-cased name, sorted by name, described by its songs and minutes, opened as the albums of the genre. It
// holds data only while shown and rebuilds on a library change.
#include "app/browser/VRLHiResListData.h"

#include <map>

class VRLHiResGenresData : public VRLHiResSectionedData<std::string>
{
public:
    /// Loads nothing and observes nothing yet (the screen loads on appearance and observes from view load).
    explicit VRLHiResGenresData(SongLibrary& library);
    VRLHiResGenresData(SongLibrary& library, bool kanaHeads);

    void loadData() override;
    /// Drops the rows, the songs and the descriptions (the screen disappeared).
    void dropAll();

    std::optional<std::string> retrieveGenreName(int64_t section, int64_t row) const;
    std::string retrieveGenreDescription(int64_t section, int64_t row) const;
    SongPropertyPtr representativeSong(int64_t section, int64_t row) const;
    /// The albums list filtered by the row's genre, titled with the genre.
    std::optional<VRLHiResPushRequest> selectTableByIndex(int64_t section, int64_t row) const;

private:
    std::map<std::string, SongArray> dict;
    std::map<std::string, std::string> genreDescs;
};

#pragma once
// The composers list of the hi-res More page: one row per composer text of the present songs (case kept), filed
// by the sort composer (else the upper-cased name), sorted by name, described by its songs and minutes, opened
// as the composer's songs grouped into albums by validated album title.
#include "app/browser/VRLHiResListData.h"

#include <map>

class VRLHiResComposersData : public VRLHiResSectionedData<std::string>
{
public:
    /// Loads nothing and observes nothing yet (the screen loads on appearance and observes from view load).
    explicit VRLHiResComposersData(SongLibrary& library);
    VRLHiResComposersData(SongLibrary& library, bool kanaHeads);

    void loadData() override;
    /// Drops the rows and the descriptions; the songs of each composer stay until the next load.
    void dropAll();

    std::optional<std::string> retrieveComposerName(int64_t section, int64_t row) const;
    std::string retrieveComposerDescription(int64_t section, int64_t row) const;
    SongPropertyPtr representativeSong(int64_t section, int64_t row) const;
    /// The composer's present songs grouped by validated album title, each album by disc and track, the albums
    /// by stored album title without article.
    std::vector<SongArray> fetchAlbumsByComposer(const std::string& name) const;
    std::optional<VRLHiResPushRequest> selectTableByIndex(int64_t section, int64_t row) const;

private:
    std::map<std::string, SongArray> composersDict;
    std::map<std::string, std::string> composerDescs;
};

#pragma once
// The compilations list of the hi-res More page: the compilation albums filed by sort album title (else the
// validated title without article, upper-cased), sorted by title and then album artist (articles set aside),
// marked while playing from an album list, deletable, opened in the album tracks screen.
#include "app/browser/VRLHiResAlbumsData.h"

class VRLHiResCompilationsData : public VRLHiResAlbumRows
{
public:
    /// Loads nothing and observes nothing yet (the screen loads on appearance and observes from view load).
    /// Rows are marked while they play on `host`.
    VRLHiResCompilationsData(SongLibrary& library, VRLHost* host);
    VRLHiResCompilationsData(SongLibrary& library, bool kanaHeads, VRLHost* host);

    void loadData() override;

    std::string createDescString(int64_t section, int64_t row) const;
};

#pragma once
// The "Songs" section while the hi-res library is searched: the present songs whose title, album title or
// artist holds the query, as song rows ordered by title without its article. A tap plays the song with every
// found song as the play list (a songs list), unless it already plays from a songs list, and announces it.
#include "app/browser/VRLSearchResultHiResLibrary.h"

class VLRSearchResultHiResLibrarySong : public VRLSearchResultHiResLibrary<VLRSearchResult>
{
public:
    static constexpr const char* kReuseIdentifier = "SearchSong:HiResLibrary:VRLSongTableViewCell";

    explicit VLRSearchResultHiResLibrarySong(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());

    void searchByQuery(const std::optional<std::string>& query) override;
    std::shared_ptr<UITableViewCell> setupSearchTableCell(UITableView& tableView, NSInteger row) override;
    void selectSearchTableCell(NSInteger row, UIViewController* viewController) override;
    NSInteger countResult() const override { return static_cast<NSInteger>(found.size()); }

    const SongArray& result() const { return found; }

private:
    SongArray found;
};

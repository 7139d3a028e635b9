#pragma once
// The media-library album lists: the Albums page (every album, or, pushed from the genres or composers list, the
// albums with songs of one genre or composer) and, with the other kind, the compilations list. Albums in
// sections by title, each row with artwork, title, album artist, "N song(s)[, M min]" and a now-playing mark; a
// tap pushes the album tracks screen. The Albums page loads at creation and when a filter is set, returns to its
// list and reloads on a library change, and switches libraries on a left swipe; the compilations list loads on
// each appearance, drops its data when it goes away, and has no swipe and no library-change handler.
#include "app/browser/VRLLibraryChangeReceiver.h"
#include "app/browser/VRLiPodLibraryAlbumsData.h"
#include "app/browser/VRLiPodLibraryListViewController.h"

class VRLiPodLibraryAlbumsViewController : public VRLiPodLibraryListViewController<VRLiPodLibraryAlbumsData>,
                                           public VRLLibraryChangeReceiver
{
public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kReuseIdentifier = "VRLAlbumTableViewCell";

    /// Every album, loaded at once.
    explicit VRLiPodLibraryAlbumsViewController(VRLListSections heads = VRLListSections());
    static std::shared_ptr<VRLiPodLibraryAlbumsViewController> create(VRLListSections heads = VRLListSections())
    {
        return std::make_shared<VRLiPodLibraryAlbumsViewController>(std::move(heads));
    }

    /// Over prepared data (an albums list already filtered by the list that opens it).
    explicit VRLiPodLibraryAlbumsViewController(std::unique_ptr<VRLiPodLibraryAlbumsData> albums);

    /// Store the filter and load again (the table is not reloaded: callers set it before the view loads).
    void setGenreFiltered(std::optional<std::string> genre) { data().setGenreFiltered(std::move(genre)); }
    void setComposerFiltered(std::optional<std::string> composer) { data().setComposerFiltered(std::move(composer)); }

    void loadData() override { data().loadAlbums(); }
    /// Pops to the list without animation and loads again; reloads the table when it exists.
    void libraryDidChange() override;
    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    VRLiPodLibraryAlbumsViewController(VRLiPodLibraryAlbumsData::Kind kind, VRLListSections heads);

    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    void setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};

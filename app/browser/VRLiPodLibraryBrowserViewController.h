#pragma once
// The media-library browser: 0 Playlists, 1 Artists, 2 Songs, 3 Albums, 4 More, every tab enabled, each page
// filled on its first showing; media-library changes are passed on to the page screens in page order.
#include "app/browser/VRLTabbedBrowserViewController.h"

class VRLiPodLibraryBrowserViewController : public VRLTabbedBrowserViewController
{
public:
    using ScreenFactory = std::function<std::shared_ptr<UIViewController>()>;

    /// The screens of the media-library pages and of the More page's lists.
    struct PageScreens {
        ScreenFactory playlists, artists, songs, albums;
        ScreenFactory genres, compilations, composers;
    };

    /// The browser with the given tabs (mediaTabs gives the media library's five).
    explicit VRLiPodLibraryBrowserViewController(std::vector<Tab> tabs);
    explicit VRLiPodLibraryBrowserViewController(PageScreens screens);

    /// The five tabs: the four list pages, then the More page over the genres, compilations and composers.
    static std::vector<Tab> mediaTabs(PageScreens screens);

    /// Tells every page screen that follows the media library (in page order) that it changed.
    void mediaLibraryChanged();
};

#pragma once
// The hi-res library browser: 0 Playlists (shown, disabled, never filled), 1 Artists, 2 Songs, 3 Albums,
// 4 More, each page made from the hi-res library and filled on its first showing.
#include "app/browser/VRLTabbedBrowserViewController.h"

#include "app/library/SongLibrary.h"

class VRLHiResBrowserViewController : public VRLTabbedBrowserViewController
{
public:
    /// The browser over the shared hi-res library.
    VRLHiResBrowserViewController();
    /// The browser over a given library (its pages and every list they open read it).
    explicit VRLHiResBrowserViewController(SongLibrary& library);

    /// The five tabs with the hi-res pages over the library.
    static std::vector<Tab> hiResTabs(SongLibrary& library);
};

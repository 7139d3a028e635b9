#pragma once
// The tabs of the hi-res browser: 0 Playlists (shown, disabled), 1 Artists, 2 Songs, 3 Albums, 4 More; their
// title keys, tab images and first-selection usage events; the page restored from the stored setting (kept to
// 0..4, with 0, the disabled page, opening Artists); and what the first selection of a page does.
#include <array>
#include <cstdint>
#include <string>

class VRLHiResBrowserData
{
public:
    static constexpr int64_t kPageCount = 5;

    struct PageInfo {
        const char* titleKey;
        const char* imageBaseName;
        /// "" when the page reports none.
        const char* usageEvent;
        bool enabled;
    };
    static const std::array<PageInfo, kPageCount>& pages();

    /// The page restored from the stored setting ("SongList SortType,"), clamped to 0..4: a value above 4 reads
    /// 4; 0 (the media library's Playlists, stored in the same setting) and below read 1, Artists.
    static int64_t storedPage();
    /// A page index kept inside 0..4.
    static int64_t clampPage(int64_t page);

    /// Every page but 0 (and none outside 0..4).
    static bool isTabEnabled(int64_t page);
    /// The localized title of the page; "" outside 0..4.
    static std::string retrieveTabTitle(int64_t page);
    /// The tab image name: the base name and "On" or "Off"; "" outside 0..4.
    static std::string retrieveTabButtonImage(int64_t page, bool selected);

    /// The first selection of a page (1 to 4) during the browser's life: reports its usage event (pages 1 to 3)
    /// and stores the page. False (nothing done) for any other page.
    static bool didSelectPageFirstTime(int64_t page);
};

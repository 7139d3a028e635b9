#pragma once
// The rows of the media-library browser's More page: genres, compilations and composers, each with its title
// key, icon and usage event, and the list data a tap opens.
#include "app/browser/VRLiPodLibraryAlbumsData.h"
#include "app/browser/VRLiPodLibraryCategoriesData.h"

#include <cstdint>
#include <memory>
#include <string>

class VRLiPodLibraryMoreData
{
public:
    static constexpr int64_t kRowCount = 3;
    static constexpr double kRowHeight = 64.0;
    static constexpr const char* cellIdentifier = "iPML-MoreCell";

    int64_t numberOfRows(int64_t section) const { return section == 0 ? kRowCount : 0; }
    /// The row's localized-string key; "" for any other index path.
    static std::string titleKey(int64_t section, int64_t row);
    /// retrieveTitle: the row's localized title; "" for any other index path.
    static std::string retrieveTitle(int64_t section, int64_t row);
    /// retrieveIcon: the row's image name; "" for any other index path.
    static std::string retrieveIcon(int64_t section, int64_t row);
    /// The usage event a tap sends; "" for any other index path.
    static std::string usageEvent(int64_t section, int64_t row);

    /// What a tap on a row opens: the genres (row 0), compilations (row 1) or composers (row 2) list, titled
    /// with the row's title; the row's usage event is sent. Nothing for any other index path.
    struct Opened {
        std::string title;
        std::unique_ptr<VRLiPodLibraryCategoriesData> categories; ///< rows 0 and 2
        std::unique_ptr<VRLiPodLibraryAlbumsData> compilations;   ///< row 1
    };
    static Opened selectTableByIndex(int64_t section, int64_t row);
};

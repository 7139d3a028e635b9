#pragma once
// The More page of the hi-res browser: five fixed rows (genres, compilations, composers, formats, sample rates),
// each with its text, icon, the list it opens and the usage event reported when it opens. A library change
// returns the page's stack to the page (on the main queue); the rows never change.
#include "app/browser/VRLHiResListData.h"

#include <array>

class VRLHiResMoreData
{
public:
    enum class Row { Genres = 0, Compilations = 1, Composers = 2, Formats = 3, SampleRates = 4 };

    struct RowInfo {
        Row row;
        const char* titleKey;
        const char* iconName;
        const char* usageEvent;
    };
    static const std::array<RowInfo, 5>& rows();

    VRLHiResMoreData();
    ~VRLHiResMoreData();
    VRLHiResMoreData(const VRLHiResMoreData&) = delete;
    VRLHiResMoreData& operator=(const VRLHiResMoreData&) = delete;

    /// 5 for section 0, else 0.
    static int64_t numberOfRows(int64_t section);
    /// The localized text of the row; "" outside section 0, rows 0 to 4.
    static std::string retrieveTitle(int64_t section, int64_t row);
    /// The icon's image name; "" outside the rows.
    static std::string retrieveIcon(int64_t section, int64_t row);
    /// The row that opens, its usage event reported; none outside the rows. The screen calls it only for a tap
    /// that opens a screen (a tap while the last pushed screen still lives is ignored before it).
    static std::optional<Row> selectTableByIndex(int64_t section, int64_t row);

    /// Starts observing "VRLHiResSongsUpdated" (the page's view loaded); each post calls popToRoot on the main
    /// queue.
    void startObservingLibrary(std::function<void()> popToRoot);

private:
    platform::ScopedObserver observer;
    std::function<void()> pop;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

#pragma once
// The sample-rates list of the hi-res More page: one row per rate of the present songs, highest first, in one
// block without headers or index (rate keys are digits, so every rate files under "#" and the 26 letter
// sections stay, empty), described by its songs and minutes, opened as the albums at that rate.
#include "app/browser/VRLHiResListData.h"

#include <map>

class VRLHiResSampleRatesData : public VRLHiResSectionedData<std::string>
{
public:
    /// Loads nothing and observes nothing yet (the screen loads on appearance and observes from view load).
    explicit VRLHiResSampleRatesData(SongLibrary& library);

    void loadData() override;
    void dropAll();

    /// The rate key: the rate in Hz as a 32-bit signed decimal.
    static std::string sampleRateFormatString(uint64_t rate);
    /// "44.1 kHz", "2.8 MHz": the row text and the pushed screen's title.
    static std::string rateText(const std::string& key);

    /// Every section is shown (27), none with a header or an index entry.
    double heightForHeader(int64_t) const { return 0.0; }
    std::optional<std::string> titleForHeader(int64_t) const { return std::nullopt; }

    std::optional<std::string> retrieveSampleRateString(int64_t section, int64_t row) const;
    std::string retrieveSampleRateDescription(int64_t section, int64_t row) const;
    SongPropertyPtr representativeSong(int64_t section, int64_t row) const;
    /// The albums at the row's rate on the format album tracks screen, titled with the rate text.
    std::optional<VRLHiResPushRequest> selectTableByIndex(int64_t section, int64_t row) const;

private:
    std::map<std::string, SongArray> dict;
    std::map<std::string, std::string> sampleRateDescs;
};

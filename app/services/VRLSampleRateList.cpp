/*
 * Filters a requested list of output rates in two passes: first by what the device generation
 * allows, then, while the current song is DSD, by that song's own rate. The one-argument overload
 * gathers the generation and the registered host's song rate and hands them to the overload that
 * does the filtering.
 */
#include "app/services/VRLSampleRateList.h"

#include "engine/foundation/util/DsdHelpers.h"
#include "engine/player/audiodevice/DeviceModel.h"

#include <algorithm>

namespace
{

// Not owned here: a host must stay alive while registered, or be replaced through setHost before
// it goes.
VRLSampleRateListHost* listHost = nullptr;

bool contains(const std::vector<double>& rates, double rate)
{
    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

} // namespace

void VRLSampleRateList::setHost(VRLSampleRateListHost* host)
{
    listHost = host;
}

std::vector<double> VRLSampleRateList::allowedRates(int generation)
{
    std::vector<double> rates{44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    // Generations 1 to 3 get no DSD rate, while a number outside 1 to 5 gets both.
    if (generation == 4 || generation == 5)
        rates.push_back(2822400.0);
    else if (generation < 1 || generation > 3)
        rates.insert(rates.end(), {2822400.0, 5644800.0});
    return rates;
}

std::vector<double> VRLSampleRateList::validateSampleRateList(const std::vector<double>& requested)
{
    double songRate = 0.0;
    if (listHost != nullptr && listHost->hasCurrentSong())
        songRate = listHost->currentSongSampleRate();
    return validateSampleRateList(requested, deviceGeneration(), songRate);
}

std::vector<double> VRLSampleRateList::validateSampleRateList(const std::vector<double>& requested, int generation,
                                                              double currentSongRate)
{
    const std::vector<double> allowed = allowedRates(generation);
    std::vector<double> result;
    for (double rate : requested) {
        if (contains(allowed, rate))
            result.push_back(rate);
    }
    // With generation 4, a 5644800 Hz song and a request of 44100, 2822400 and 5644800, the first
    // pass keeps 44100 and 2822400; this one removes 2822400 and appends 5644800.
    if (currentSongRate >= kLowestDsdRate) {
        for (double rate : requested) {
            if (rate == currentSongRate) {
                if (!contains(result, rate))
                    result.push_back(rate);
            } else if (rate >= kLowestDsdRate) {
                result.erase(std::remove(result.begin(), result.end(), rate), result.end());
            }
        }
    }
    return result;
}

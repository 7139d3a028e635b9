#include "app/host/VRLHostOutputRatePolicy.h"

#include "engine/foundation/util/DsdHelpers.h"

#include <algorithm>

std::vector<double> VRLHostOutputRatePolicy::selectableRates(const std::vector<double>& usable,
                                                             const std::vector<double>& probed)
{
    std::vector<double> result;
    auto wasProbed = [&probed](double rate) { return std::find(probed.begin(), probed.end(), rate) != probed.end(); };
    for (double rate : usable) {
        if (rate < kLowestDsdRate ? wasProbed(rate) : wasProbed(rate / 16.0))
            result.push_back(rate);
    }
    return result;
}

double VRLHostOutputRatePolicy::chooseOutputRate(const std::vector<double>& valid, double wanted)
{
    auto has = [&valid](double r) { return std::find(valid.begin(), valid.end(), r) != valid.end(); };
    if (has(wanted))
        return wanted;
    if (valid.empty())
        return wanted; // nothing is selectable: leave the choice to the device manager
    if (has(kFallbackRate))
        return kFallbackRate;
    // 192 kHz is not selectable here: the highest selectable PCM rate, else the first selectable rate.
    double best = 0.0;
    for (double r : valid) {
        if (r < kLowestDsdRate && r > best)
            best = r;
    }
    return best > 0.0 ? best : valid.front();
}

bool VRLHostOutputRatePolicy::isRateSuitable(double current, double songRate, const std::vector<double>& valid)
{
    if (current == songRate)
        return true;
    if (valid.empty())
        return true;
    if (std::find(valid.begin(), valid.end(), songRate) != valid.end())
        return false;
    return current == valid.back();
}

VRLHostOutputRatePolicy::NewSong VRLHostOutputRatePolicy::forNewSong(bool synchronize, double current, double songRate,
                                                                     const std::vector<double>& valid)
{
    NewSong result;
    result.deferred = synchronize && !isRateSuitable(current, songRate, valid);
    if (!result.deferred && current > 0.0 && chooseOutputRate(valid, current) != current) {
        // The device's rate is no longer offered. A DSD rate is dropped from the offer because a DSD song of
        // another rate is now current, whose own rate is then the one DSD rate offered: DSD output goes to it
        // directly, from one DoP rate to the other, rather than through a PCM rate (a DAC would leave DSD and
        // lock again twice, and hear PCM silence between).
        double target = chooseOutputRate(valid, current);
        if (current >= kLowestDsdRate && songRate >= kLowestDsdRate && chooseOutputRate(valid, songRate) == songRate)
            target = songRate;
        result.changeTo = target;
    }
    return result;
}

bool VRLHostOutputRatePolicy::isDsdOutput(bool hasDevice, double deviceRate)
{
    return hasDevice && deviceRate >= kLowestDsdRate;
}

bool VRLHostOutputRatePolicy::isEQBypassed(bool hasDevice, double deviceRate, int deviceGeneration)
{
    if (hasDevice && deviceRate >= kLowestDsdRate)
        return true;
    return deviceRate >= 176400.0 && deviceGeneration >= 1 && deviceGeneration <= 3;
}

float VRLHostOutputRatePolicy::userVolume(float wantedDb, bool masterVolumeEnabled)
{
    return masterVolumeEnabled ? wantedDb : 0.0f;
}

float VRLHostOutputRatePolicy::playerVolume(float userDb, bool dsdOutputPlayer)
{
    return dsdOutputPlayer ? 0.0f : userDb;
}

#pragma once
// Which output sample rates are offered: the rates the device generation allows, and while a DSD song is
// current, its own DSD rate as the only DSD rate. Main thread.
#include <vector>

/// The host's current song as the rate list needs it (the playback host implements it and registers itself with
/// VRLSampleRateList::setHost).
class VRLSampleRateListHost
{
public:
    virtual ~VRLSampleRateListHost() = default;
    virtual bool hasCurrentSong() = 0;
    /// The current song's sample rate in Hz.
    virtual double currentSongSampleRate() = 0;
};

class VRLSampleRateList
{
public:
    /// The requested rates, in request order, that the device generation allows (duplicates kept); while the
    /// host's current song has a DSD rate, that rate is the only DSD rate kept (added once when requested,
    /// even where the generation does not allow it).
    static std::vector<double> validateSampleRateList(const std::vector<double>& requested);
    /// The same for a given generation and current song rate (0: no current song).
    static std::vector<double> validateSampleRateList(const std::vector<double>& requested, int generation,
                                                      double currentSongRate);
    /// The rates a generation allows for the user.
    static std::vector<double> allowedRates(int generation);

    /// The host whose current song validateSampleRateList looks at (null: none).
    static void setHost(VRLSampleRateListHost* host);
};

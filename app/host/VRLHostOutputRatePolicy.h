#pragma once
// The host's output-rate decisions, apart from the device they are carried out on: which of the device's rates
// can be selected, which rate the output takes for a wanted one, whether the output's rate already suits a song,
// what a newly loaded song asks of the output, and when the equaliser and the application volume are bypassed.
// Every function is given the rates it decides on (the valid list is the selectable one as the sample-rate list
// validates it), so each is a plain table of rates in, rate or yes/no out.
#include <optional>
#include <vector>

class VRLHostOutputRatePolicy
{
public:
    /// The rate a choice falls back to when the wanted one is not selectable (when it is selectable itself).
    static constexpr double kFallbackRate = 192000.0;

    /// The device's usable rates that the hardware probe confirmed: a PCM rate itself, a DSD rate by its DoP
    /// carrier (a sixteenth of it).
    static std::vector<double> selectableRates(const std::vector<double>& usable, const std::vector<double>& probed);

    /// The output rate for a wanted one: itself when valid; the wanted one when nothing is valid (the device
    /// manager chooses then); else 192 kHz when valid, else the highest valid PCM rate, else the first valid rate.
    static double chooseOutputRate(const std::vector<double>& valid, double wanted);

    /// The output at `current` suits a song of `songRate`: the same rate; nothing valid to change to; or the song's
    /// rate is not valid and the output already runs at the highest valid rate.
    static bool isRateSuitable(double current, double songRate, const std::vector<double>& valid);

    /// What a newly loaded song asks of the output.
    struct NewSong {
        /// Synchronising to the song's rate and the output does not suit it: the change waits for the timer.
        bool deferred = false;
        /// The output's own rate is no longer valid: the rate to change to at once.
        std::optional<double> changeTo;
    };
    /// With the output at `current` (0: no device) and a song of `songRate` loaded.
    static NewSong forNewSong(bool synchronize, double current, double songRate, const std::vector<double>& valid);

    /// DSD output: a device runs at a DSD rate.
    static bool isDsdOutput(bool hasDevice, double deviceRate);
    /// The equaliser is bypassed: DSD output, or 176.4 kHz and above on the older device generations (1 to 3).
    static bool isEQBypassed(bool hasDevice, double deviceRate, int deviceGeneration);
    /// The user's volume for a wanted one: the wanted one while the application volume is in use, else full (0 dB),
    /// the system volume being the one that applies.
    static float userVolume(float wantedDb, bool masterVolumeEnabled);
    /// What a player applies of the user's volume: the PCM-output player the user's volume itself; the DSD-output
    /// player nothing (0 dB), since DSD output carries the source's own bits. The user's volume is never changed by
    /// this bypass.
    static float playerVolume(float userDb, bool dsdOutputPlayer);
};

#pragma once
// The audio session: category, activation, mode, preferred sample rate and I/O buffer duration, the current
// route and the latencies, on ALSA. The route is one ALSA playback PCM: a `hw:` device of a sound card (bit for
// bit, no plug, dmix, softvol or resampling), any PCM by name, or, when no sound card exists, ALSA's "default"
// PCM when the configuration makes one that opens, else the null sink.
// Preferred rates and buffer durations read back what the route's PCM accepts (snd_pcm_hw_params_test_rate),
// and, while an output unit has the PCM open, what it configured.
//
// Thread-safe: every member takes the session's own mutex.
#include <alsa/asoundlib.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace session
{

// Categories and modes.
inline constexpr const char* AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* AVAudioSessionCategoryMultiRoute = "AVAudioSessionCategoryMultiRoute";
inline constexpr const char* AVAudioSessionModeDefault = "AVAudioSessionModeDefault";
inline constexpr const char* AVAudioSessionModeMeasurement = "AVAudioSessionModeMeasurement";

// Port types of a route's outputs.
inline constexpr const char* AVAudioSessionPortUSBAudio = "USBAudio";
inline constexpr const char* AVAudioSessionPortHDMI = "HDMI";
inline constexpr const char* AVAudioSessionPortLineOut = "LineOut";

// Route-change notification: posted on the default notification centre, no object, the reason as decimal text
// under the key in the user information.
inline constexpr const char* AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline constexpr const char* AVAudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
inline constexpr int AVAudioSessionRouteChangeReasonUnknown = 0;
inline constexpr int AVAudioSessionRouteChangeReasonNewDeviceAvailable = 1;
inline constexpr int AVAudioSessionRouteChangeReasonOldDeviceUnavailable = 2;

/// One output of a route.
struct AudioSessionPortDescription {
    std::string portName; ///< the card's name, or the PCM's name when no card stands behind it
    std::string portType; ///< one of the AVAudioSessionPort constants
    std::string UID;      ///< the ALSA PCM name the output unit opens
};

struct AudioSessionRouteDescription {
    std::vector<AudioSessionPortDescription> outputs;
};

/// A PCM that the output unit opens instead of the route's named PCM (tests inject failing PCMs this way).
struct OutputPcm {
    snd_pcm_t* pcm = nullptr;
    bool clockless = false; ///< no clock drives it: the output unit paces it
};
using OutputPcmFactory = std::function<int(OutputPcm& result)>; ///< 0 or a negative ALSA error code

/// The sample formats the output unit writes, widest first.
inline constexpr snd_pcm_format_t kOutputFormats[] = {SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_S24_3LE,
                                                      SND_PCM_FORMAT_S16_LE};

class AudioSession
{
public:
    static AudioSession& sharedInstance();

    bool setCategory(const std::string& category);
    std::string category() const;
    bool setMode(const std::string& mode);
    std::string mode() const;
    bool setActive(bool active);
    bool isActive() const;

    /// Asks for a hardware rate; sampleRate() then reports what the route accepts nearest to it.
    bool setPreferredSampleRate(double rate);
    double preferredSampleRate() const;
    /// Asks for an I/O buffer duration in seconds; IOBufferDuration() reports what the route accepts.
    bool setPreferredIOBufferDuration(double seconds);
    double preferredIOBufferDuration() const;

    /// The rate the route's hardware runs at: the accepted preferred rate. An output unit that is already
    /// initialised keeps the rate it was configured with until it is initialised again (the device reopens).
    double sampleRate() const;
    /// The I/O buffer duration in seconds at sampleRate().
    double IOBufferDuration() const;
    /// The output's buffering in seconds while an output unit has the route open, else 0.
    double outputLatency() const;
    double inputLatency() const { return 0.0; }

    AudioSessionRouteDescription currentRoute() const;

    // Configuration on Linux (the command-line player and the tests set it before the device opens).

    /// The ALSA PCM to play into: empty for automatic (the first USB card, else the first card, else a
    /// "default" PCM that opens, else the null sink), "hw:..." for a card, or any PCM name.
    void setOutputDeviceName(const std::string& name);
    std::string outputDeviceName() const;
    /// A private ALSA configuration (text) in which PCM names are looked up instead of the system's; empty
    /// returns to the system configuration.
    bool setAlsaConfiguration(const std::string& text);
    /// Opens the output through this factory instead of by name (null removes it).
    void setOutputPcmFactory(OutputPcmFactory factory, const std::string& portName);
    /// How much faster than real time a clockless PCM is paced (1.0 = real time).
    void setPacingSpeed(double factor);
    double pacingSpeed() const;
    /// Whether the route may carry DSD over PCM (DoP); the output device offers DSD rates only then (default true).
    void setDsdOverPcmAllowed(bool allowed);
    bool isDsdOverPcmAllowed() const;

    /// Re-reads the sound cards and the route; true when the route's output changed.
    bool refreshRoute();

    // Used by the output unit.

    /// Opens the route's PCM for playback (blocking mode unless nonBlocking). The caller closes it.
    int openRoutePcm(OutputPcm& result, bool nonBlocking);
    /// The output unit configured the route's PCM with these values.
    void outputConfigured(double rate, unsigned long periodFrames, unsigned long bufferFrames);
    /// The output unit closed the route's PCM.
    void outputReleased();
    /// The output unit lost the route's PCM (a vanished card): the route is re-read and the change posted.
    void outputLost(const std::string& pcmName);

    /// Probes a PCM's capabilities for 2-channel interleaved playback in the first of kOutputFormats it takes.
    struct Capabilities {
        bool valid = false;
        snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
        std::vector<unsigned> rates; ///< accepted rates among the usual ones, ascending
        unsigned long periodMin = 0;
        unsigned long periodMax = 0;
    };
    static Capabilities probeCapabilities(snd_pcm_t* pcm);
    /// Candidate rates tried by the probe.
    static const std::vector<unsigned>& candidateRates();

    /// Posts the route-change notification on the default notification centre, from the default global queue,
    /// with the reason (decimal text) under AVAudioSessionRouteChangeReasonKey.
    static void postRouteChange(int reason);

private:
    AudioSession();
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    struct Route {
        bool resolved = false;
        std::string pcmName;
        AudioSessionPortDescription port;
        bool nullSink = false;
        Capabilities caps;
    };

    void resolveRouteLocked() const;
    Route computeRouteLocked() const;
    int openPcmLocked(const std::string& name, bool nullSink, snd_pcm_t** pcm, int mode) const;
    double acceptedRateLocked(double wanted) const;
    unsigned long acceptedPeriodLocked(double rate) const;

    mutable std::mutex mutex;
    std::string categoryName = AVAudioSessionCategoryPlayback;
    std::string modeName = AVAudioSessionModeDefault;
    bool active = false;
    double preferredRate = 0.0;
    double preferredDuration = 0.0;
    std::string deviceName;
    snd_config_t* localConfig = nullptr;
    OutputPcmFactory factory;
    std::string factoryPortName;
    double speed = 1.0;
    bool dsdOverPcmAllowed = true;
    mutable Route route;
    mutable bool nullSinkAnnounced = false;
    // What the output unit configured (rate 0: no unit has the PCM open).
    double configuredRate = 0.0;
    unsigned long configuredPeriod = 0;
    unsigned long configuredBuffer = 0;
};

} // namespace session

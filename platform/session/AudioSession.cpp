/*
 * Chooses the ALSA playback PCM for the process and answers questions about its rate, buffering
 * and route. The setters store preferences under one mutex, and those that change where sound goes
 * also clear the cached route, which the next query resolves again by picking a PCM, opening it
 * briefly and probing what it accepts. Rate and period answers are the preferences fitted to those
 * probed limits. An output obtains its PCM through openRoutePcm, then reports what it really
 * configured with outputConfigured and ends with outputReleased or outputLost, so the latency and
 * duration answers follow the running stream. Methods ending in Locked expect the mutex to be held
 * already.
 */
#include "platform/session/AudioSession.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <vector>

namespace session
{

namespace
{

// Used while the preferred rate is 0, which stands for no preference.
constexpr double kDefaultRate = 44100.0;
constexpr unsigned long kDefaultPeriodFrames = 1024;
// nullSinkConfig defines a PCM under this very name, and openPcmLocked looks it up in that private
// tree, so both must keep using the same constant.
constexpr const char* kNullSinkPcm = "virelo_null";
constexpr const char* kNullSinkPortName = "Null Output";
constexpr const char* kDefaultPcm = "default";

// ALSA prints its own diagnostics to stderr (an unknown "default" PCM without a card, a busy device); the
// session reports through its results instead.
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Parses ALSA configuration text into a tree of its own, apart from the global configuration. The
// caller owns the result and frees it with snd_config_delete; null means that the text could not
// be parsed or the tree not created.
snd_config_t* loadConfig(const std::string& text)
{
    snd_input_t* input = nullptr;
    if (snd_input_buffer_open(&input, text.data(), static_cast<ssize_t>(text.size())) < 0)
        return nullptr;
    snd_config_t* top = nullptr;
    if (snd_config_top(&top) < 0) {
        snd_input_close(input);
        return nullptr;
    }
    const int err = snd_config_load(top, input);
    snd_input_close(input);
    if (err < 0) {
        // A failed load can leave a partly filled tree behind, so it is deleted here rather than
        // returned.
        snd_config_delete(top);
        return nullptr;
    }
    return top;
}

// The tree is built once, on first use, and kept for the life of the process. A failed build is
// kept as null too, and openPcmLocked then reports -ENOMEM on each null sink open.
snd_config_t* nullSinkConfig()
{
    static snd_config_t* config = loadConfig(std::string("pcm.") + kNullSinkPcm + " { type null }\n");
    return config;
}

// True when a null PCM sits at the end of the chain: nothing but our pacing gives it a clock.
bool isClockless(snd_pcm_t* pcm)
{
    // Catches a PCM that is itself the null type. A plugin in front of one reports its own type,
    // so such a chain is recognised from its dump below.
    if (snd_pcm_type(pcm) == SND_PCM_TYPE_NULL)
        return true;
    // The dump goes through a stdio memory stream, not ALSA's buffer output: that one reuses its va_list
    // for any line longer than 256 bytes (a file plugin's long path) and aborts on its own assertion.
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr)
        return false;
    snd_output_t* out = nullptr;
    // The last argument hands the stream over: closing the output also closes it. Only when
    // attaching fails must it be closed here.
    if (snd_output_stdio_attach(&out, stream, 1) < 0) {
        std::fclose(stream);
        std::free(text);
        return false;
    }
    snd_pcm_dump(pcm, out);
    // This must come before text is read, since open_memstream guarantees the buffer and its size
    // only after a flush or close. The buffer itself outlives the stream and is freed separately.
    snd_output_close(out);
    const bool found = text != nullptr && std::string(text, size).find("Null PCM") != std::string::npos;
    std::free(text);
    return found;
}

// A card with its first playback device. A device of -1 means that none was found, and listCards
// leaves such a card out.
struct CardChoice {
    int card = -1;
    int device = -1;
    std::string id;
    std::string name;
    bool usb = false;
    bool hdmi = false;
};

// The first playback device of every card, in card order.
std::vector<CardChoice> listCards()
{
    std::vector<CardChoice> cards;
    // ALSA's iteration starts from -1 and sets the number back to -1 after the last card; the
    // device loop below works the same way.
    int card = -1;
    while (snd_card_next(&card) >= 0 && card >= 0) {
        const std::string ctlName = "hw:" + std::to_string(card);
        snd_ctl_t* ctl = nullptr;
        if (snd_ctl_open(&ctl, ctlName.c_str(), 0) < 0)
            continue;
        snd_ctl_card_info_t* info = nullptr;
        snd_ctl_card_info_malloc(&info);
        CardChoice choice;
        choice.card = card;
        if (info != nullptr && snd_ctl_card_info(ctl, info) >= 0) {
            choice.id = snd_ctl_card_info_get_id(info);
            choice.name = snd_ctl_card_info_get_name(info);
            choice.usb = std::strcmp(snd_ctl_card_info_get_driver(info), "USB-Audio") == 0;
        }
        snd_ctl_card_info_free(info);
        int device = -1;
        while (snd_ctl_pcm_next_device(ctl, &device) >= 0 && device >= 0) {
            snd_pcm_info_t* pcmInfo = nullptr;
            snd_pcm_info_malloc(&pcmInfo);
            snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(device));
            snd_pcm_info_set_subdevice(pcmInfo, 0);
            snd_pcm_info_set_stream(pcmInfo, SND_PCM_STREAM_PLAYBACK);
            // The query fails for a device without a playback stream, such as a capture-only one,
            // and the loop moves on to the next device.
            const bool playback = snd_ctl_pcm_info(ctl, pcmInfo) >= 0;
            if (playback) {
                choice.device = device;
                const std::string deviceName = snd_pcm_info_get_name(pcmInfo);
                choice.hdmi = deviceName.find("HDMI") != std::string::npos;
            }
            snd_pcm_info_free(pcmInfo);
            if (playback)
                break;
        }
        snd_ctl_close(ctl);
        if (choice.device >= 0)
            cards.push_back(choice);
    }
    return cards;
}

// The card behind an open PCM: its name and port type.
void describeCard(snd_pcm_t* pcm, AudioSessionPortDescription& port)
{
    snd_pcm_info_t* info = nullptr;
    if (snd_pcm_info_malloc(&info) < 0)
        return;
    // A PCM with no hardware card behind it gives a negative card number; the port then keeps the
    // name and type the caller set.
    if (snd_pcm_info(pcm, info) >= 0 && snd_pcm_info_get_card(info) >= 0) {
        const int card = snd_pcm_info_get_card(info);
        const std::string deviceName = snd_pcm_info_get_name(info);
        for (const CardChoice& choice : listCards()) {
            if (choice.card != card)
                continue;
            if (!choice.name.empty())
                port.portName = choice.name;
            // USB wins over HDMI, and whatever is neither counts as a line output.
            port.portType = choice.usb                                     ? AVAudioSessionPortUSBAudio
                            : deviceName.find("HDMI") != std::string::npos ? AVAudioSessionPortHDMI
                                                                           : AVAudioSessionPortLineOut;
        }
    }
    snd_pcm_info_free(info);
}

// ALSA's plugins open what they poll without close-on-exec (the null plugin's /dev/null) and let nobody choose:
// marked here, so that a program this one starts (the browser) does not get them.
void keepFromStartedPrograms(snd_pcm_t* pcm)
{
    const int count = snd_pcm_poll_descriptors_count(pcm);
    if (count <= 0)
        return;
    std::vector<pollfd> fds(static_cast<size_t>(count));
    const int filled = snd_pcm_poll_descriptors(pcm, fds.data(), static_cast<unsigned>(count));
    for (int i = 0; i < filled; ++i) {
        const int flags = ::fcntl(fds[i].fd, F_GETFD);
        // The other descriptor flags are read first and written back unchanged along with the new
        // one.
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0)
            ::fcntl(fds[i].fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

} // namespace

AudioSession& AudioSession::sharedInstance()
{
    static AudioSession instance;
    return instance;
}

AudioSession::AudioSession()
{
    snd_lib_error_set_handler(&silentAlsaErrors);
}

bool AudioSession::setCategory(const std::string& category)
{
    // An unsupported category is refused and the previous one stays in force; setMode treats modes
    // the same way.
    if (category != AVAudioSessionCategoryPlayback && category != AVAudioSessionCategoryMultiRoute)
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    categoryName = category;
    return true;
}

std::string AudioSession::category() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return categoryName;
}

bool AudioSession::setMode(const std::string& mode)
{
    if (mode != AVAudioSessionModeDefault && mode != AVAudioSessionModeMeasurement)
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    modeName = mode;
    return true;
}

std::string AudioSession::mode() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return modeName;
}

bool AudioSession::setActive(bool isActiveNow)
{
    std::lock_guard<std::mutex> lock(mutex);
    active = isActiveNow;
    return true;
}

bool AudioSession::isActive() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return active;
}

bool AudioSession::setPreferredSampleRate(double rate)
{
    // Written as a negated comparison so that NaN is refused as well. Zero passes and clears the
    // preference.
    if (!(rate >= 0.0) || !std::isfinite(rate))
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    preferredRate = rate;
    return true;
}

double AudioSession::preferredSampleRate() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return preferredRate;
}

bool AudioSession::setPreferredIOBufferDuration(double seconds)
{
    if (!(seconds >= 0.0) || !std::isfinite(seconds))
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    preferredDuration = seconds;
    return true;
}

double AudioSession::preferredIOBufferDuration() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return preferredDuration;
}

double AudioSession::sampleRate() const
{
    std::lock_guard<std::mutex> lock(mutex);
    resolveRouteLocked();
    // The answer is a prediction from the route's limits, not the rate of a running stream: with
    // 50000 preferred on a device offering 44100 and 48000, it is 48000.
    return acceptedRateLocked(preferredRate > 0.0 ? preferredRate : kDefaultRate);
}

double AudioSession::IOBufferDuration() const
{
    std::lock_guard<std::mutex> lock(mutex);
    resolveRouteLocked();
    const double rate = acceptedRateLocked(preferredRate > 0.0 ? preferredRate : kDefaultRate);
    // The real period is reported only while an output is configured at the rate a new one would
    // get. After a change of preferred rate the estimate below takes over, for example 1024 frames
    // at 44100, about 23 ms.
    if (configuredRate > 0.0 && configuredRate == rate)
        return static_cast<double>(configuredPeriod) / configuredRate;
    return static_cast<double>(acceptedPeriodLocked(rate)) / rate;
}

double AudioSession::outputLatency() const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (configuredRate <= 0.0)
        return 0.0;
    // The latency is that of a full buffer: 4096 frames at 48000 give about 85 ms. With no
    // configured output it is 0.
    return static_cast<double>(configuredBuffer) / configuredRate;
}

AudioSessionRouteDescription AudioSession::currentRoute() const
{
    std::lock_guard<std::mutex> lock(mutex);
    resolveRouteLocked();
    AudioSessionRouteDescription description;
    description.outputs.push_back(route.port);
    return description;
}

void AudioSession::setOutputDeviceName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    deviceName = name;
    // Drops the cached port and limits, so the next query resolves the route for the new name. An
    // empty name brings back the automatic choice of a card.
    route = Route{};
}

std::string AudioSession::outputDeviceName() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return deviceName;
}

bool AudioSession::setAlsaConfiguration(const std::string& text)
{
    snd_config_t* config = nullptr;
    if (!text.empty()) {
        // Parsed before the old tree is touched, so bad text returns false and leaves the current
        // configuration working. Empty text skips this and removes the local configuration.
        config = loadConfig(text);
        if (config == nullptr)
            return false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (localConfig != nullptr)
        snd_config_delete(localConfig);
    localConfig = config;
    route = Route{};
    return true;
}

// While a factory is set it supplies the PCM for probing and for output, ahead of the device name
// and the cards. It is called with the session's mutex held, so it must not call back into the
// session, or it deadlocks.
void AudioSession::setOutputPcmFactory(OutputPcmFactory newFactory, const std::string& portName)
{
    std::lock_guard<std::mutex> lock(mutex);
    factory = std::move(newFactory);
    factoryPortName = portName;
    route = Route{};
}

void AudioSession::setPacingSpeed(double factor)
{
    if (!(factor > 0.0) || !std::isfinite(factor))
        return;
    std::lock_guard<std::mutex> lock(mutex);
    speed = factor;
}

double AudioSession::pacingSpeed() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return speed;
}

void AudioSession::setDsdOverPcmAllowed(bool allowed)
{
    std::lock_guard<std::mutex> lock(mutex);
    dsdOverPcmAllowed = allowed;
}

bool AudioSession::isDsdOverPcmAllowed() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return dsdOverPcmAllowed;
}

bool AudioSession::refreshRoute()
{
    std::lock_guard<std::mutex> lock(mutex);
    // The old route is copied but not cleared, because computeRouteLocked falls back on it when
    // the device is busy. The result is true for a first resolution or when the UID or port name
    // differs; a change in limits alone does not count.
    const Route previous = route;
    route = computeRouteLocked();
    return !previous.resolved || previous.port.UID != route.port.UID || previous.port.portName != route.port.portName;
}

// Opens the PCM of the current route and passes it out in result, keeping no pointer to it.
// Returns 0 or ALSA's negative error code, or the factory's own result when one is set.
int AudioSession::openRoutePcm(OutputPcm& result, bool nonBlocking)
{
    std::lock_guard<std::mutex> lock(mutex);
    resolveRouteLocked();
    result = OutputPcm{};
    if (factory)
        return factory(result);
    snd_pcm_t* pcm = nullptr;
    const int err = openPcmLocked(route.pcmName, route.nullSink, &pcm, nonBlocking ? SND_PCM_NONBLOCK : 0);
    if (err < 0)
        return err;
    result.pcm = pcm;
    // The null sink is known to have no clock. Other PCMs are inspected, since a configured device
    // may also end in a null PCM.
    result.clockless = route.nullSink || isClockless(pcm);
    return 0;
}

// Keeps the values the device really took, for IOBufferDuration and outputLatency to report until
// the output is released or lost.
void AudioSession::outputConfigured(double rate, unsigned long periodFrames, unsigned long bufferFrames)
{
    std::lock_guard<std::mutex> lock(mutex);
    configuredRate = rate;
    configuredPeriod = periodFrames;
    configuredBuffer = bufferFrames;
}

void AudioSession::outputReleased()
{
    std::lock_guard<std::mutex> lock(mutex);
    configuredRate = 0.0;
    configuredPeriod = 0;
    configuredBuffer = 0;
}

void AudioSession::outputLost(const std::string& pcmName)
{
    {
        // The lock covers only this block, so the notification is queued after the mutex has been
        // released.
        std::lock_guard<std::mutex> lock(mutex);
        // A zero rate is enough to mark the output as gone, as both readers of the configured
        // sizes test the rate first.
        configuredRate = 0.0;
        std::fprintf(stderr, "virelo: the output device %s is gone; output stopped\n",
                     pcmName.empty() ? route.port.portName.c_str() : pcmName.c_str());
        // Cleared after the message above, which may still need the old port name. The next query
        // then looks for a device afresh.
        route = Route{};
    }
    postRouteChange(AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
}

void AudioSession::postRouteChange(int reason)
{
    // Posted from a worker: the caller may be the output unit's render thread as it finishes.
    dispatch::globalQueue().async([reason] {
        platform::NotificationCenter::defaultCenter().post(
            AVAudioSessionRouteChangeNotification, nullptr,
            {{AVAudioSessionRouteChangeReasonKey, std::to_string(reason)}});
    });
}

const std::vector<unsigned>& AudioSession::candidateRates()
{
    // Kept in ascending order: probed rates inherit it, and acceptedRateLocked relies on it to
    // settle ties on the lower rate.
    static const std::vector<unsigned> rates{8000,  11025, 16000,  22050,  32000,  44100,  48000,  64000,
                                             88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000};
    return rates;
}

// Finds what an open PCM accepts by narrowing one parameter set step by step: interleaved access,
// two channels, then the first entry of kOutputFormats it takes. Nothing is applied to the device.
// A failure on the way returns capabilities that are not valid.
AudioSession::Capabilities AudioSession::probeCapabilities(snd_pcm_t* pcm)
{
    Capabilities caps;
    snd_pcm_hw_params_t* params = nullptr;
    if (snd_pcm_hw_params_malloc(&params) < 0)
        return caps;
    std::unique_ptr<snd_pcm_hw_params_t, decltype(&snd_pcm_hw_params_free)> guard(params, &snd_pcm_hw_params_free);
    if (snd_pcm_hw_params_any(pcm, params) < 0 ||
        snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, params, 2) < 0)
        return caps;
    for (snd_pcm_format_t format : kOutputFormats) {
        if (snd_pcm_hw_params_test_format(pcm, params, format) == 0) {
            caps.format = format;
            break;
        }
    }
    // The format is fixed before rates and periods are examined, so those limits hold for the
    // format that was picked.
    if (caps.format == SND_PCM_FORMAT_UNKNOWN || snd_pcm_hw_params_set_format(pcm, params, caps.format) < 0)
        return caps;
    for (unsigned rate : candidateRates()) {
        // Rates are tested for an exact match but not set, so the period limits read below are not
        // tied to a single rate.
        if (snd_pcm_hw_params_test_rate(pcm, params, rate, 0) == 0)
            caps.rates.push_back(rate);
    }
    int dir = 0;
    snd_pcm_hw_params_get_period_size_min(params, &caps.periodMin, &dir);
    snd_pcm_hw_params_get_period_size_max(params, &caps.periodMax, &dir);
    // Valid implies at least one rate, which acceptedRateLocked needs in order to take the first
    // element.
    caps.valid = !caps.rates.empty();
    return caps;
}

int AudioSession::openPcmLocked(const std::string& name, bool nullSink, snd_pcm_t** pcm, int mode) const
{
    int err = 0;
    // The null sink always opens from its private tree, even when a local configuration is set, as
    // that one need not define its name.
    if (nullSink) {
        snd_config_t* config = nullSinkConfig();
        if (config == nullptr)
            return -ENOMEM;
        err = snd_pcm_open_lconf(pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, mode, config);
    } else if (localConfig != nullptr) {
        err = snd_pcm_open_lconf(pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, mode, localConfig);
    } else {
        err = snd_pcm_open(pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, mode);
    }
    if (err >= 0)
        keepFromStartedPrograms(*pcm);
    return err;
}

void AudioSession::resolveRouteLocked() const
{
    if (route.resolved)
        return;
    route = computeRouteLocked();
    if (route.nullSink && !nullSinkAnnounced) {
        // The message is printed once per session object, however often the route is cleared and
        // resolved again.
        nullSinkAnnounced = true;
        std::fprintf(stderr, "virelo: no sound card found; playing into the null sink, paced in real time\n");
    }
}

// Builds a fresh route without storing it. The order of choice is factory, named device, first USB
// card, first card of any kind, ALSA's default PCM, and last the null sink. The result is marked
// resolved even if nothing opens, so a failing device is not probed again on each query.
AudioSession::Route AudioSession::computeRouteLocked() const
{
    Route next;
    next.resolved = true;
    next.port.portType = AVAudioSessionPortLineOut;
    snd_pcm_t* pcm = nullptr;
    if (factory) {
        next.port.portName = factoryPortName;
        OutputPcm opened;
        if (factory(opened) == 0 && opened.pcm != nullptr) {
            next.caps = probeCapabilities(opened.pcm);
            // The probe's PCM is closed at once; openRoutePcm asks the factory for another.
            snd_pcm_close(opened.pcm);
        }
        return next;
    }
    if (!deviceName.empty()) {
        next.pcmName = deviceName;
        next.port.portName = deviceName;
    } else {
        const std::vector<CardChoice> cards = listCards();
        auto chosen = std::find_if(cards.begin(), cards.end(), [](const CardChoice& c) { return c.usb; });
        if (chosen == cards.end() && !cards.empty())
            chosen = cards.begin();
        snd_pcm_t* configured = nullptr;
        // The default PCM is tried only when no card was listed, and this open merely tests that
        // it works; the probe below opens it again.
        if (chosen == cards.end() && openPcmLocked(kDefaultPcm, false, &configured, SND_PCM_NONBLOCK) >= 0) {
            // No card, but the user's ALSA configuration makes a default PCM that opens (a plugin chain, a sound
            // server): play into it.
            snd_pcm_close(configured);
            next.pcmName = kDefaultPcm;
            next.port.portName = kDefaultPcm;
        } else if (chosen == cards.end()) {
            next.nullSink = true;
            next.pcmName = kNullSinkPcm;
            next.port.portName = kNullSinkPortName;
        } else {
            // Addresses the card by id rather than number, as in hw:CARD=DAC,DEV=0 for a card with
            // the id DAC.
            next.pcmName = "hw:CARD=" + chosen->id + ",DEV=" + std::to_string(chosen->device);
            next.port.portName = chosen->name.empty() ? chosen->id : chosen->name;
        }
    }
    next.port.UID = next.pcmName;
    // Non-blocking, so that a device in use returns an error at once instead of holding the mutex
    // until it is free.
    const int err = openPcmLocked(next.pcmName, next.nullSink, &pcm, SND_PCM_NONBLOCK);
    if (err >= 0) {
        if (!next.nullSink)
            describeCard(pcm, next.port);
        next.caps = probeCapabilities(pcm);
        snd_pcm_close(pcm);
    } else if (route.resolved && route.pcmName == next.pcmName) {
        // Busy (our own output unit holds it): keep what was learnt while it was free.
        next.port = route.port;
        next.caps = route.caps;
    }
    return next;
}

double AudioSession::acceptedRateLocked(double wanted) const
{
    // Without known limits the wish is passed through unchanged.
    if (!route.caps.valid)
        return wanted;
    double best = route.caps.rates.front();
    for (unsigned rate : route.caps.rates) {
        if (static_cast<double>(rate) == wanted)
            return wanted;
        // The strict comparison keeps the earlier rate on a tie: 46050 lies 1950 from both 44100
        // and 48000, and gives 44100.
        if (std::fabs(rate - wanted) < std::fabs(best - wanted))
            best = rate;
    }
    return best;
}

unsigned long AudioSession::acceptedPeriodLocked(double rate) const
{
    unsigned long frames = kDefaultPeriodFrames;
    // Rounds to the nearest whole frame and never below one: 0.01 s at 44100 gives 441 frames. The
    // device's limits then apply, so a minimum of 512 would raise that to 512.
    if (preferredDuration > 0.0)
        frames = static_cast<unsigned long>(std::max(1.0, std::floor(preferredDuration * rate + 0.5)));
    if (route.caps.valid) {
        if (route.caps.periodMin > 0)
            frames = std::max(frames, route.caps.periodMin);
        if (route.caps.periodMax > 0)
            frames = std::min(frames, route.caps.periodMax);
    }
    return frames;
}

} // namespace session

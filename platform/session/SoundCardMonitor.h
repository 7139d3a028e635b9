#pragma once
// Sound cards appearing and disappearing (a USB DAC plugged in or pulled out), from libudev's monitor on the
// "sound" subsystem. A card counts as added once udev has set it up (its "change" event with
// SOUND_INITIALIZED=1), and as removed with its "remove" event. The application's monitor refreshes the audio
// session's route and posts the route change: a new card is "new device available"; a card whose removal
// changed the route is "old device unavailable".
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct udev_monitor;

namespace session
{

struct SoundCardEvent {
    enum class Kind { Added, Removed };
    Kind kind = Kind::Added;
    int card = -1;    ///< the ALSA card number
    bool usb = false; ///< the card sits on USB
    std::string devicePath;
};

class SoundCardMonitor
{
public:
    using Properties = std::map<std::string, std::string>;
    using Handler = std::function<void(const SoundCardEvent&)>;

    /// The application's monitor: refreshes the session's route and posts route changes.
    static SoundCardMonitor& shared();

    explicit SoundCardMonitor(Handler handler);
    ~SoundCardMonitor();
    SoundCardMonitor(const SoundCardMonitor&) = delete;
    SoundCardMonitor& operator=(const SoundCardMonitor&) = delete;

    /// Starts watching (once); false when udev cannot be watched here (no udev daemon), which leaves route
    /// changes to the output's own loss detection.
    bool start();
    /// Stops watching and joins the monitor thread.
    void stop();
    bool isRunning() const { return running.load(); }

    /// The card event that a udev event's properties describe, if any.
    static std::optional<SoundCardEvent> eventFromProperties(const Properties& properties);
    /// The route-change reason to post for a card event, given whether the route changed with it.
    static std::optional<int> routeChangeReason(const SoundCardEvent& event, bool routeChanged);
    /// What the application's monitor does with an event: refresh the route, post the change.
    static void applyToAudioSession(const SoundCardEvent& event);

private:
    void run(::udev_monitor* monitor);

    Handler handler;
    std::mutex mutex;
    std::thread thread;
    int wakeFd = -1;
    std::atomic<bool> running{false};
};

} // namespace session

/*
 * Watches udev on a thread of its own and turns sound-card events into handler calls. start()
 * prepares a udev monitor and an eventfd for run(), which polls both, copies a device's properties
 * into a map and passes what eventFromProperties recognises to the handler, on that same thread.
 * stop() writes to the eventfd to end the unlimited poll, then joins. The application's handler
 * re-reads the session's route before it picks the reason to post.
 */
#include "platform/session/SoundCardMonitor.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/session/AudioSession.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>

namespace session
{

namespace
{

// The card number of a ".../sound/cardN" device path, or -1.
int cardNumber(const std::string& devicePath)
{
    // Just the last path component counts: ".../sound/card1" gives 1, while ".../card1/controlC1"
    // gives -1.
    const auto slash = devicePath.rfind('/');
    const std::string name = devicePath.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() < 5 || name.compare(0, 4, "card") != 0)
        return -1;
    int number = 0;
    for (size_t i = 4; i < name.size(); ++i) {
        // The bound is tested before the multiplication, so number can reach 10009 at most (1000 *
        // 10 + 9) and never overflows.
        if (name[i] < '0' || name[i] > '9' || number > 1000)
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// A missing key reads as empty text, so the comparisons below simply fail for it.
std::string valueOf(const SoundCardMonitor::Properties& properties, const char* key)
{
    const auto it = properties.find(key);
    return it == properties.end() ? std::string() : it->second;
}

} // namespace

std::optional<SoundCardEvent> SoundCardMonitor::eventFromProperties(const Properties& properties)
{
    if (valueOf(properties, "SUBSYSTEM") != "sound")
        return std::nullopt;
    const std::string path = valueOf(properties, "DEVPATH");
    const int card = cardNumber(path);
    if (card < 0)
        return std::nullopt; // controlC*, pcmC*D*p and the like
    const std::string action = valueOf(properties, "ACTION");
    SoundCardEvent event;
    event.card = card;
    event.devicePath = path;
    event.usb = valueOf(properties, "ID_BUS") == "usb" || path.find("/usb") != std::string::npos;
    if (action == "remove") {
        // A removal is accepted without SOUND_INITIALIZED, which is asked for additions alone.
        event.kind = SoundCardEvent::Kind::Removed;
        return event;
    }
    // A card is usable once udev has set it up; its first "add" comes before its devices exist.
    if ((action == "change" || action == "add") && valueOf(properties, "SOUND_INITIALIZED") == "1") {
        event.kind = SoundCardEvent::Kind::Added;
        return event;
    }
    return std::nullopt;
}

std::optional<int> SoundCardMonitor::routeChangeReason(const SoundCardEvent& event, bool routeChanged)
{
    // An added card is reported even if the route stayed as it was; routeChanged decides for
    // removals alone.
    if (event.kind == SoundCardEvent::Kind::Added)
        return AVAudioSessionRouteChangeReasonNewDeviceAvailable;
    if (routeChanged)
        return AVAudioSessionRouteChangeReasonOldDeviceUnavailable;
    return std::nullopt; // another card went: the route stays
}

void SoundCardMonitor::applyToAudioSession(const SoundCardEvent& event)
{
    // The refresh comes first because the reason for a removal depends on its result, and because
    // observers should find the new route when notified.
    const bool changed = AudioSession::sharedInstance().refreshRoute();
    if (const auto reason = routeChangeReason(event, changed))
        AudioSession::postRouteChange(*reason);
}

SoundCardMonitor& SoundCardMonitor::shared()
{
    // What the handler uses is made first, so that it outlives the monitor's thread at exit.
    AudioSession::sharedInstance();
    platform::NotificationCenter::defaultCenter();
    static SoundCardMonitor monitor(&SoundCardMonitor::applyToAudioSession);
    return monitor;
}

SoundCardMonitor::SoundCardMonitor(Handler h) : handler(std::move(h)) {}

SoundCardMonitor::~SoundCardMonitor()
{
    stop();
}

bool SoundCardMonitor::start()
{
    std::lock_guard<std::mutex> guard(mutex);
    // A joinable thread means an earlier start() succeeded, so a repeated call reports success
    // without a second monitor.
    if (thread.joinable())
        return true;
    udev* context = udev_new();
    if (context == nullptr)
        return false;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    udev_unref(context); // the monitor keeps its own reference
    if (monitor == nullptr)
        return false;
    // The filter is installed before receiving is enabled, so events of other subsystems do not
    // queue up in between.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "sound", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        return false;
    }
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        udev_monitor_unref(monitor);
        return false;
    }
    // Set before the thread exists: run() tests it on entry and would leave at once if it were
    // still false.
    running = true;
    // The thread takes over the monitor reference; run() releases it when its loop ends.
    thread = std::thread([this, monitor] { run(monitor); });
    return true;
}

void SoundCardMonitor::stop()
{
    // The handler must not call this, since it runs on the very thread that is joined here.
    std::lock_guard<std::mutex> guard(mutex);
    if (!thread.joinable())
        return;
    running = false;
    const uint64_t one = 1;
    // Makes wakeFd readable, and it stays so because run() never reads it; a stop during a handler
    // call is therefore seen at the next poll.
    [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    // The descriptor is closed after the join, so the thread never polls a closed or reused
    // number.
    thread.join();
    ::close(wakeFd);
    wakeFd = -1;
}

void SoundCardMonitor::run(udev_monitor* monitor)
{
    pollfd fds[2] = {{udev_monitor_get_fd(monitor), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    while (running) {
        // A failed poll, such as one interrupted by a signal, is retried after running is tested
        // again.
        if (::poll(fds, 2, -1) < 0)
            continue;
        // The wake-up is looked at before the udev socket, so a stop wins over card events still
        // waiting.
        if (fds[1].revents & POLLIN)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        udev_device* device = udev_monitor_receive_device(monitor);
        if (device == nullptr)
            continue;
        Properties properties;
        for (udev_list_entry* entry = udev_device_get_properties_list_entry(device); entry != nullptr;
             entry = udev_list_entry_get_next(entry))
            properties[udev_list_entry_get_name(entry)] = udev_list_entry_get_value(entry);
        // The map holds its own copies of the strings, so the device can go before the handler
        // runs.
        udev_device_unref(device);
        if (const auto event = eventFromProperties(properties))
            handler(*event);
    }
    udev_monitor_unref(monitor);
}

} // namespace session

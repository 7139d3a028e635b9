/*
 * Ties one mixer element of a sound card to a level from 0 to 1 and reports changes made
 * elsewhere. A constructor runs attach, which opens the mixer and picks the element, and then
 * start, which launches the thread in run. That thread and the public methods share the mixer, so
 * they use it under the mutex. When the card is lost, the thread clears available and the element
 * and ends; the mixer itself stays open until the destructor has joined the thread.
 */
#include "platform/mediaplayer/AlsaSystemVolumeControl.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// The card of a PCM as ALSA opens it (non-blocking; nothing is configured or written), or -1.
int cardOfPcm(const std::string& pcmName)
{
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, pcmName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return -1;
    // Stays -1 when the information cannot be read, so the caller sees the same result as for a
    // PCM that fails to open.
    int card = -1;
    snd_pcm_info_t* info = nullptr;
    if (snd_pcm_info_malloc(&info) == 0) {
        if (snd_pcm_info(pcm, info) == 0)
            card = snd_pcm_info_get_card(info);
        snd_pcm_info_free(info);
    }
    snd_pcm_close(pcm);
    return card;
}

// poll reports these conditions even though they were not asked for.
constexpr unsigned short kLostEvents = POLLERR | POLLHUP | POLLNVAL;

// Hands a control device to the mixer through a high-level control, which the mixer then closes with itself.
int attachControl(snd_mixer_t* mixer, snd_ctl_t* ctl)
{
    snd_hctl_t* hctl = nullptr;
    const int err = snd_hctl_open_ctl(&hctl, ctl);
    if (err < 0) {
        // No high-level control took the handle over, so it has to be closed here.
        snd_ctl_close(ctl);
        return err;
    }
    return snd_mixer_attach_hctl(mixer, hctl);
}

// Opens a card's control device without blocking, so that reading its events stops when none are left.
int attachCard(snd_mixer_t* mixer, const std::string& device)
{
    snd_ctl_t* ctl = nullptr;
    const int err = snd_ctl_open(&ctl, device.c_str(), SND_CTL_NONBLOCK);
    return err < 0 ? err : attachControl(mixer, ctl);
}

} // namespace

std::optional<std::string> AlsaSystemVolumeControl::mixerDeviceForOutput(const std::string& outputDevice)
{
    // The name is tried first because it needs no device to be opened.
    if (std::optional<std::string> device = mediaplayer::mixerDeviceForOutputName(outputDevice))
        return device;
    if (outputDevice.empty())
        return std::nullopt;
    const int card = cardOfPcm(outputDevice);
    if (card < 0)
        return std::nullopt;
    return "hw:" + std::to_string(card);
}

// When there is no device or attach fails, the object remains usable without a system volume:
// available stays false and no thread runs.
AlsaSystemVolumeControl::AlsaSystemVolumeControl(const std::string& outputDevice)
{
    const std::optional<std::string> device = mixerDeviceForOutput(outputDevice);
    if (device && attach([&](snd_mixer_t* m) { return attachCard(m, *device); }))
        start();
}

AlsaSystemVolumeControl::AlsaSystemVolumeControl(int card)
{
    const std::string device = "hw:" + std::to_string(card);
    if (card >= 0 && attach([&](snd_mixer_t* m) { return attachCard(m, device); }))
        start();
}

AlsaSystemVolumeControl::AlsaSystemVolumeControl(const ControlOpener& opener)
{
    // An empty opener is refused before attach, since calling an empty std::function throws.
    const bool attached = opener && attach([&](snd_mixer_t* m) {
                              snd_ctl_t* ctl = nullptr;
                              const int err = opener(&ctl);
                              return err < 0 ? err : attachControl(m, ctl);
                          });
    if (attached)
        start();
}

// The order matters: run uses both wakeFd and the mixer, so the thread must have ended before
// either is closed. A thread that already ended by itself after losing the card still has to be
// joined.
AlsaSystemVolumeControl::~AlsaSystemVolumeControl()
{
    if (eventThread.joinable()) {
        const uint64_t one = 1;
        // An eventfd takes an 8-byte number. It stays readable until it is read, so the wake-up
        // also works when the thread is not yet waiting in poll.
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        eventThread.join();
    }
    if (wakeFd >= 0)
        ::close(wakeFd);
    release();
}

// Runs connect with the mutex held, so connect must not call methods of this object that lock it.
// The control has to be attached and the element class registered before the load, which creates
// the elements that chooseElement looks through.
bool AlsaSystemVolumeControl::attach(const std::function<int(snd_mixer_t*)>& connect)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (snd_mixer_open(&mixer, 0) < 0) {
        mixer = nullptr;
        return false;
    }
    if (connect(mixer) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0 ||
        !chooseElement()) {
        // Closing the mixer also frees its elements, so the element pointer must go with it. The
        // name is cleared because chooseElement may set it and then still fail on the range.
        snd_mixer_close(mixer);
        mixer = nullptr;
        element = nullptr;
        name.clear();
        return false;
    }
    // Gives the event thread a starting level, so its first event is compared with the real one.
    lastLevel = readLevelLocked();
    return true;
}

// Needs a loaded mixer and the mutex held. The two vectors are filled in step, so the index chosen
// from infos also finds the element; inactive elements are in neither.
bool AlsaSystemVolumeControl::chooseElement()
{
    std::vector<mediaplayer::MixerElementInfo> infos;
    std::vector<snd_mixer_elem_t*> elements;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e != nullptr; e = snd_mixer_elem_next(e)) {
        if (!snd_mixer_selem_is_active(e))
            continue;
        infos.push_back(
            {snd_mixer_selem_get_name(e), snd_mixer_selem_get_index(e), snd_mixer_selem_has_playback_volume(e) != 0});
        elements.push_back(e);
    }
    const int chosen = mediaplayer::chooseVolumeElement(infos);
    if (chosen < 0)
        return false;
    element = elements[static_cast<size_t>(chosen)];
    name = infos[static_cast<size_t>(chosen)].name;
    range = {};
    // A range whose ends meet has no steps to spread a level over, so the element is refused.
    if (snd_mixer_selem_get_playback_volume_range(element, &range.minRaw, &range.maxRaw) < 0 ||
        range.maxRaw <= range.minRaw)
        return false;
    long minDb = 0;
    long maxDb = 0;
    // Decibels are optional: without a usable range hasDb is not set, and the element is still
    // accepted. ALSA counts in hundredths of a decibel, so -5000 is -50 dB.
    if (snd_mixer_selem_get_playback_dB_range(element, &minDb, &maxDb) == 0 && maxDb > minDb) {
        range.hasDb = true;
        range.minDb = minDb;
        range.maxDb = maxDb;
    }
    return true;
}

void AlsaSystemVolumeControl::start()
{
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without this descriptor the thread could not be woken to end, so the mixer is given up
    // instead.
    if (wakeFd < 0) {
        std::lock_guard<std::mutex> lock(mutex);
        release();
        return;
    }
    // Set before the thread starts; set afterwards, it could overwrite the false that the thread
    // stores when the card is lost.
    available.store(true, std::memory_order_release);
    eventThread = std::thread([this] { run(); });
}

// Clearing the pointers lets the destructor call this again after a failed start. The caller holds
// the mutex or has already joined the thread.
void AlsaSystemVolumeControl::release()
{
    if (mixer != nullptr)
        snd_mixer_close(mixer);
    mixer = nullptr;
    element = nullptr;
}

// The caller holds the mutex and has checked the element. Channels that are absent or cannot be
// read are passed over, and 0 results when none is left. Channels at 0.4 and 0.7 give 0.7.
float AlsaSystemVolumeControl::readLevelLocked() const
{
    // The loudest channel stands for the element, so a balance set elsewhere does not move the slider.
    double level = 0.0;
    const bool byDb = mediaplayer::levelFollowsDb(range);
    for (int channel = 0; channel <= SND_MIXER_SCHN_LAST; ++channel) {
        const auto ch = static_cast<snd_mixer_selem_channel_id_t>(channel);
        if (!snd_mixer_selem_has_playback_channel(element, ch))
            continue;
        long value = 0;
        if (byDb) {
            if (snd_mixer_selem_get_playback_dB(element, ch, &value) == 0)
                level = std::max(level, mediaplayer::levelForDb(range, value));
        } else if (snd_mixer_selem_get_playback_volume(element, ch, &value) == 0) {
            level = std::max(level, mediaplayer::levelForRaw(range, value));
        }
    }
    return static_cast<float>(level);
}

bool AlsaSystemVolumeControl::hasSystemVolume() const
{
    return available.load(std::memory_order_acquire);
}

float AlsaSystemVolumeControl::volume() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The thread clears both under the mutex, so an element seen here stays valid until the lock
    // is released.
    if (!available.load(std::memory_order_acquire) || element == nullptr)
        return 0.0f;
    return readLevelLocked();
}

bool AlsaSystemVolumeControl::setVolume(float wanted)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!available.load(std::memory_order_acquire) || element == nullptr)
        return false;
    // NaN is handled apart because clamp would pass it through. A wanted level of 1.5 becomes 1.
    const double level = std::isnan(wanted) ? 0.0 : std::clamp(static_cast<double>(wanted), 0.0, 1.0);
    int err = 0;
    // The two ends are set as raw values, so silence and full volume are reached exactly, without
    // rounding through the mapping.
    if (level <= 0.0 || level >= 1.0) {
        err = snd_mixer_selem_set_playback_volume_all(element, level <= 0.0 ? range.minRaw : range.maxRaw);
    } else if (mediaplayer::levelFollowsDb(range)) {
        // Round toward the wanted side of the current level, so that a small move still takes a step.
        const int dir = level >= readLevelLocked() ? 1 : -1;
        // A positive dir rounds up to the next step and a negative one down. With steps at 0.50
        // and 0.55, asking for 0.51 from 0.50 gives 0.55.
        err = snd_mixer_selem_set_playback_dB_all(element, mediaplayer::dbForLevel(range, level), dir);
    } else {
        err = snd_mixer_selem_set_playback_volume_all(element, mediaplayer::rawForLevel(range, level));
    }
    // The mixer's event for this change then finds the level unchanged: listeners hear only of outside changes.
    lastLevel = readLevelLocked();
    return err >= 0;
}

std::string AlsaSystemVolumeControl::elementName() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return available.load(std::memory_order_acquire) ? name : std::string();
}

// Each round collects the descriptors under the mutex, waits without it, and takes it again to
// handle events. Holding it during the wait would block volume and setVolume until something
// happened.
void AlsaSystemVolumeControl::run()
{
    std::vector<pollfd> fds;
    for (;;) {
        int count = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            count = snd_mixer_poll_descriptors_count(mixer);
            if (count < 0)
                count = 0;
            // One slot more than the mixer needs: with two mixer descriptors, slots 0 and 1 are
            // theirs and slot 2 is for wakeFd.
            fds.assign(static_cast<size_t>(count) + 1, pollfd{});
            if (count > 0)
                count = snd_mixer_poll_descriptors(mixer, fds.data(), static_cast<unsigned>(count));
            if (count < 0)
                count = 0;
        }
        fds[static_cast<size_t>(count)] = pollfd{wakeFd, POLLIN, 0};
        const int ready = ::poll(fds.data(), static_cast<nfds_t>(count) + 1, -1);
        // A signal interrupted the wait, which is no failure, so the round starts again.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[static_cast<size_t>(count)].revents != 0)
            return; // woken for destruction (or poll itself failed)

        bool lost = false;
        bool changed = false;
        float level = 0.0f;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A hang-up or error on any descriptor means the card is gone (the mixer's own summary of the
            // descriptors leaves hang-ups out, and they would wake poll for ever).
            for (int i = 0; i < count; ++i)
                lost = lost || (fds[static_cast<size_t>(i)].revents & kLostEvents) != 0;
            // This updates the mixer's elements from the pending events, so it must come before
            // the search and the level reading below.
            if (!lost && snd_mixer_handle_events(mixer) < 0) {
                lost = true;
            }
            if (!lost) {
                // The element may have been removed with its card.
                bool present = false;
                // Only pointers are compared; the element is not touched, as it may already be
                // freed.
                for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e != nullptr && !present;
                     e = snd_mixer_elem_next(e))
                    present = e == element;
                lost = !present;
            }
            if (lost) {
                available.store(false, std::memory_order_release);
                element = nullptr;
            } else {
                level = readLevelLocked();
                // Events that leave the level as it was, such as those of another element, are not
                // reported.
                changed = std::fabs(level - lastLevel) > 1e-6f;
                if (changed)
                    lastLevel = level;
            }
        }
        if (lost) {
            // Called after the mutex is released, because a listener may call volume or setVolume,
            // which lock it. Returning then stops polling descriptors that would report the loss
            // again and again.
            volumeChangedOutside(0.0f);
            return;
        }
        if (changed)
            volumeChangedOutside(level);
    }
}

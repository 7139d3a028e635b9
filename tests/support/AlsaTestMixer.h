#pragma once
// An in-process ALSA control device for tests, with no sound card: mixer elements ("Master Playback Volume",
// "PCM Playback Switch", ...) with ranges, values and an optional dB range, built on ALSA's external control
// plugin interface. Another program's change is imitated with changeFromOutside(): the value changes and an
// event wakes the device's poll descriptor, as a card's driver does; unplug() imitates a vanished card.
// Header-only: the test programs that use it link ALSA through the platform library.
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport
{

struct TestMixerElement {
    std::string name;      ///< the control's full name, e.g. "Master Playback Volume"
    bool isSwitch = false; ///< a boolean switch instead of a volume
    long min = 0;
    long max = 100;
    std::vector<long> values{50, 50}; ///< one per channel
};

struct TestMixerState {
    std::mutex mutex;
    std::vector<TestMixerElement> elements;
    bool hasDb = false;
    unsigned tlv[4] = {0, 0, 0, 0};                   ///< the dB range of every volume element (DB_MINMAX)
    std::deque<std::pair<unsigned, unsigned>> events; ///< element index, event mask
    int readFd = -1;
    int writeFd = -1;
    int writes = 0; ///< values written through the mixer

    ~TestMixerState()
    {
        if (readFd >= 0)
            ::close(readFd);
        if (writeFd >= 0)
            ::close(writeFd);
    }
};

namespace detail
{

struct TestMixerControl {
    snd_ctl_ext_t ext{};
    std::shared_ptr<TestMixerState> state;
};

inline TestMixerState& mixerState(snd_ctl_ext_t* ext)
{
    return *static_cast<TestMixerControl*>(ext->private_data)->state;
}

inline void mixerClose(snd_ctl_ext_t* ext)
{
    delete static_cast<TestMixerControl*>(ext->private_data);
}

inline int mixerCount(snd_ctl_ext_t* ext)
{
    TestMixerState& s = mixerState(ext);
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int>(s.elements.size());
}

inline int mixerList(snd_ctl_ext_t* ext, unsigned offset, snd_ctl_elem_id_t* id)
{
    TestMixerState& s = mixerState(ext);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (offset >= s.elements.size())
        return -EINVAL;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, s.elements[offset].name.c_str());
    return 0;
}

inline snd_ctl_ext_key_t mixerFind(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id)
{
    TestMixerState& s = mixerState(ext);
    std::lock_guard<std::mutex> lock(s.mutex);
    const unsigned numid = snd_ctl_elem_id_get_numid(id);
    if (numid > 0)
        return numid <= s.elements.size() ? numid - 1 : SND_CTL_EXT_KEY_NOT_FOUND;
    for (size_t i = 0; i < s.elements.size(); ++i) {
        if (s.elements[i].name == snd_ctl_elem_id_get_name(id) && snd_ctl_elem_id_get_index(id) == 0)
            return i;
    }
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

inline int mixerAttribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned* access, unsigned* count)
{
    TestMixerState& s = mixerState(ext);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (key >= s.elements.size())
        return -ENOENT;
    const TestMixerElement& e = s.elements[key];
    *type = e.isSwitch ? SND_CTL_ELEM_TYPE_BOOLEAN : SND_CTL_ELEM_TYPE_INTEGER;
    *access = SND_CTL_EXT_ACCESS_READWRITE | (!e.isSwitch && s.hasDb ? SND_CTL_EXT_ACCESS_TLV_READ : 0);
    *count = static_cast<unsigned>(e.values.size());
    return 0;
}

inline int mixerIntegerInfo(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin, long* imax, long* istep)
{
    TestMixerState& s = mixerState(ext);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (key >= s.elements.size())
        return -ENOENT;
    *imin = s.elements[key].min;
    *imax = s.elements[key].max;
    *istep = 0;
    return 0;
}

inline int mixerRead(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    TestMixerState& s = mixerState(ext);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (key >= s.elements.size())
        return -ENOENT;
    std::memcpy(value, s.elements[key].values.data(), s.elements[key].values.size() * sizeof(long));
    return 0;
}

inline int mixerWrite(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    TestMixerState& s = mixerState(ext);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (key >= s.elements.size())
        return -ENOENT;
    TestMixerElement& e = s.elements[key];
    bool changed = false;
    for (size_t i = 0; i < e.values.size(); ++i) {
        if (value[i] < e.min || value[i] > e.max)
            return -EINVAL;
        changed = changed || e.values[i] != value[i];
        e.values[i] = value[i];
    }
    ++s.writes;
    if (changed) {
        // As a driver does, every open control device (the writer's too) hears of the change.
        s.events.emplace_back(static_cast<unsigned>(key), SND_CTL_EVENT_MASK_VALUE);
        const char byte = 1;
        if (s.writeFd >= 0) [[maybe_unused]]
            const ssize_t put = ::write(s.writeFd, &byte, 1);
    }
    return changed ? 1 : 0;
}

inline void mixerSubscribe(snd_ctl_ext_t*, int) {}

inline int mixerReadEvent(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned* eventMask)
{
    TestMixerState& s = mixerState(ext);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.events.empty())
        return -EAGAIN;
    const auto [index, mask] = s.events.front();
    s.events.pop_front();
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(s.readFd, &byte, 1);
    snd_ctl_elem_id_set_numid(id, index + 1);
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, s.elements[index].name.c_str());
    *eventMask = mask;
    return 1;
}

inline const snd_ctl_ext_callback_t* mixerCallbacks()
{
    static const snd_ctl_ext_callback_t callbacks = [] {
        snd_ctl_ext_callback_t c{};
        c.close = mixerClose;
        c.elem_count = mixerCount;
        c.elem_list = mixerList;
        c.find_elem = mixerFind;
        c.get_attribute = mixerAttribute;
        c.get_integer_info = mixerIntegerInfo;
        c.read_integer = mixerRead;
        c.write_integer = mixerWrite;
        c.subscribe_events = mixerSubscribe;
        c.read_event = mixerReadEvent;
        return c;
    }();
    return &callbacks;
}

} // namespace detail

/// A test mixer; open() may be called once per mixer that attaches to it.
class TestMixer
{
public:
    explicit TestMixer(std::vector<TestMixerElement> elements) : state(std::make_shared<TestMixerState>())
    {
        state->elements = std::move(elements);
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            state->readFd = fds[0];
            state->writeFd = fds[1];
        }
    }

    /// Gives every volume element a dB range (hundredths of a dB); a minimum of SND_CTL_TLV_DB_GAIN_MUTE makes
    /// the bottom step silence.
    void setDbRange(long minDb, long maxDb)
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->hasDb = true;
        const bool mute = minDb == SND_CTL_TLV_DB_GAIN_MUTE;
        state->tlv[0] = mute ? SND_CTL_TLVT_DB_MINMAX_MUTE : SND_CTL_TLVT_DB_MINMAX;
        state->tlv[1] = 2 * sizeof(unsigned);
        state->tlv[2] = static_cast<unsigned>(static_cast<int>(mute ? -10000 : minDb));
        state->tlv[3] = static_cast<unsigned>(static_cast<int>(maxDb));
    }

    /// Opens a control device on this mixer (ALSA's control handle takes the plugin over).
    int open(snd_ctl_t** ctl)
    {
        auto* control = new detail::TestMixerControl;
        control->state = state;
        snd_ctl_ext_t& ext = control->ext;
        ext.version = SND_CTL_EXT_VERSION;
        ext.card_idx = -1;
        std::strncpy(ext.id, "VireloTest", sizeof ext.id - 1);
        std::strncpy(ext.driver, "VireloTest", sizeof ext.driver - 1);
        std::strncpy(ext.name, "Test Mixer", sizeof ext.name - 1);
        std::strncpy(ext.longname, "Test Mixer", sizeof ext.longname - 1);
        std::strncpy(ext.mixername, "Test Mixer", sizeof ext.mixername - 1);
        ext.poll_fd = state->readFd;
        ext.callback = detail::mixerCallbacks();
        ext.private_data = control;
        ext.tlv.p = state->tlv;
        const int err = snd_ctl_ext_create(&ext, "virelo_test_mixer", SND_CTL_NONBLOCK);
        if (err < 0) {
            delete control;
            return err;
        }
        *ctl = ext.handle;
        return 0;
    }

    /// Another program sets every channel of an element: the value changes and an event is posted.
    void changeFromOutside(size_t element, long value)
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        for (long& v : state->elements[element].values)
            v = value;
        state->events.emplace_back(static_cast<unsigned>(element), SND_CTL_EVENT_MASK_VALUE);
        const char byte = 1;
        if (state->writeFd >= 0) [[maybe_unused]]
            const ssize_t put = ::write(state->writeFd, &byte, 1);
    }

    /// The driver removes every element (the descriptor stays open).
    void removeElements()
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        for (size_t i = 0; i < state->elements.size(); ++i) {
            state->events.emplace_back(static_cast<unsigned>(i), SND_CTL_EVENT_MASK_REMOVE);
            const char byte = 1;
            if (state->writeFd >= 0) [[maybe_unused]]
                const ssize_t put = ::write(state->writeFd, &byte, 1);
        }
    }

    /// The card goes away: the poll descriptor hangs up.
    void unplug()
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->writeFd >= 0)
            ::close(state->writeFd);
        state->writeFd = -1;
    }

    std::vector<long> values(size_t element) const
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        return state->elements[element].values;
    }

    int writes() const
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        return state->writes;
    }

private:
    std::shared_ptr<TestMixerState> state;
};

} // namespace testsupport

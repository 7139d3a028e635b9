#pragma once
// ALSA playback PCMs for tests, with no sound card: a private configuration holding ALSA's own `file` plugin
// over `null` (the exact bytes written land in a file), and in-process PCMs built on ALSA's external-plugin
// interface (ioplug) that take only some formats and rates, fail their writes on purpose, or play at the pace of a
// clock of their own as a sound card does. Header-only: the test programs that use it link ALSA through the
// platform library.
#include <algorithm>
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{

/// Name of the capturing PCM in captureConfiguration().
inline constexpr const char* kCapturePcm = "virelo_capture";

/// An ALSA configuration with one PCM: the `file` plugin writing raw frames to `path`, over `null`.
inline std::string captureConfiguration(const std::filesystem::path& path)
{
    // Appended piece by piece: GCC 12 at -O1 warns, wrongly, about the temporaries of a chain of operator+.
    std::string text = "pcm.";
    text += kCapturePcm;
    text += " {\n  type file\n  slave.pcm { type null }\n  file \"";
    text += path.string();
    text += "\"\n  format raw\n}\n";
    return text;
}

/// One configuration a program gave the recording PCM of recordingConfiguration().
struct PcmConfiguration {
    unsigned rate = 0;
    unsigned bits = 0;
    unsigned channels = 0;
    uint64_t offset = 0; ///< bytes in the capture before this configuration's first frame
};

/// An ALSA configuration with one PCM, the `file` plugin over `null`, that keeps a record of every
/// configuration it is given: each time a program hands it its parameters (the moment a sound card would switch
/// its clock), one line "RATE BITS CHANNELS OFFSET" is appended to `record`, and the raw frames that follow are
/// appended to `capture`, which so holds everything played under every configuration, one after the other.
/// Opening the PCM without configuring it leaves both alone. The paths must hold no quote or percent sign.
inline std::string recordingConfiguration(const std::filesystem::path& capture, const std::filesystem::path& record)
{
    // The plugin runs the command after `|` through the shell at each configuration, with %r, %b and %c replaced
    // by the rate, the sample width and the channel count (%% is a percent sign).
    std::string command = "|echo %r %b %c $(stat -c %%s '";
    command += capture.string();
    command += "' 2>/dev/null || echo 0) >> '";
    command += record.string();
    command += "'; exec cat >> '";
    command += capture.string();
    command += "'";
    std::string text = "pcm.";
    text += kCapturePcm;
    text += " {\n  type file\n  slave.pcm { type null }\n  file \"";
    text += command;
    text += "\"\n  format raw\n}\n";
    return text;
}

/// The configurations recorded by a PCM of recordingConfiguration(), in order.
inline std::vector<PcmConfiguration> readConfigurations(const std::filesystem::path& record)
{
    std::vector<PcmConfiguration> result;
    std::ifstream in(record);
    PcmConfiguration c;
    while (in >> c.rate >> c.bits >> c.channels >> c.offset)
        result.push_back(c);
    return result;
}

/// True when a process of this user holds the file open: a PCM writing into it, or the command a recording PCM
/// pipes into it (looked up in /proc). A PCM that let its output go holds nothing.
inline bool isFileOpenAnywhere(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path wanted = fs::weakly_canonical(file, error);
    // Processes come and go while they are listed: every step takes an error code instead of throwing.
    for (fs::directory_iterator process("/proc", error), end; !error && process != end; process.increment(error)) {
        const std::string name = process->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code listing;
        for (fs::directory_iterator fd(process->path() / "fd", listing); !listing && fd != end; fd.increment(listing)) {
            std::error_code link;
            const fs::path target = fs::read_symlink(fd->path(), link);
            if (!link && target == wanted)
                return true;
        }
    }
    return false;
}

/// The whole file, read in one go (captures run to megabytes and are read again while a test polls them).
inline std::vector<uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

/// A little-endian signed 32-bit word at a byte offset.
inline int32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
                                (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
                                (static_cast<uint32_t>(bytes[offset + 3]) << 24));
}

/// What an in-process test PCM accepts and how it fails. Counters are updated on the writing thread.
struct TestPcmState {
    std::vector<unsigned> formats{SND_PCM_FORMAT_S32_LE};
    unsigned minRate = 8000;
    unsigned maxRate = 768000;
    std::vector<unsigned> rates; ///< when not empty, only these rates
    int failFromTransfer = 0;    ///< 1-based transfer number of the first failure; 0: never fails
    int failCount = 0;           ///< how many transfers fail from there on; < 0: every later one
    int failError = -EPIPE;
    std::atomic<int> transfers{0};
    std::atomic<int> failures{0};
    std::atomic<int> prepares{0};
    std::atomic<uint64_t> frames{0};
    std::vector<uint8_t> captured; ///< bytes of successful transfers (interleaved frames)
    bool capture = false;

    /// A card's clock: once started, the PCM plays its frames at its rate times clockSpeed (0: the card stalls),
    /// takes new frames only as it makes room, runs dry (an underrun) when it has played everything, and loses
    /// what it has not played when it is stopped. Without it, every frame counts as played once written.
    bool clocked = false;
    std::atomic<double> clockSpeed{1.0};
    /// One stretch of a clocked PCM from a prepare to the next stop: frames written (the first at `first` in the
    /// whole stream, as captured) and how many of them the card played before the stop.
    struct Run {
        uint64_t first = 0;
        uint64_t written = 0;
        uint64_t played = 0;
    };
    std::vector<Run> runs;               ///< stretches that were written to; read once the PCM is stopped
    std::atomic<uint64_t> playedUpTo{0}; ///< frames of the whole stream before the one the card plays now
    std::atomic<int> clockUnderruns{0};  ///< times the clocked card ran dry while running
};

namespace detail
{

struct TestPcm {
    snd_pcm_ioplug_t io{};
    std::shared_ptr<TestPcmState> state;
    snd_pcm_uframes_t hwPointer = 0;
    // The clocked card: its poll timer, whether it plays, the frames it played (fractional) by lastNanoseconds,
    // and the stretch since its last prepare.
    int timer = -1;
    bool playing = false;
    bool dry = false;
    double played = 0.0;
    int64_t lastNanoseconds = 0;
    TestPcmState::Run run;
};

inline int64_t testPcmNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

/// A clocked card moves on to now; false once it has run dry (it played everything it was given).
inline bool testPcmAdvance(TestPcm& self)
{
    const int64_t now = testPcmNow();
    if (self.playing) {
        self.played += static_cast<double>(now - self.lastNanoseconds) * 1e-9 * self.io.rate *
                       self.state->clockSpeed.load(std::memory_order_relaxed);
        if (self.played >= static_cast<double>(self.run.written)) {
            self.played = static_cast<double>(self.run.written);
            self.playing = false;
            self.dry = true;
            ++self.state->clockUnderruns;
        }
        self.state->playedUpTo.store(self.run.first + static_cast<uint64_t>(self.played));
    }
    self.lastNanoseconds = now;
    return !self.dry;
}

inline int testPcmStart(snd_pcm_ioplug_t* io)
{
    auto* self = static_cast<TestPcm*>(io->private_data);
    if (self->state->clocked) {
        self->playing = true;
        self->lastNanoseconds = testPcmNow();
    }
    return 0;
}
inline int testPcmStop(snd_pcm_ioplug_t* io)
{
    auto* self = static_cast<TestPcm*>(io->private_data);
    if (self->state->clocked) {
        testPcmAdvance(*self);
        self->playing = false;
        self->run.played = static_cast<uint64_t>(self->played);
        if (self->run.written > 0)
            self->state->runs.push_back(self->run);
        self->run = TestPcmState::Run{self->state->frames.load(), 0, 0};
    }
    return 0;
}
inline snd_pcm_sframes_t testPcmPointer(snd_pcm_ioplug_t* io)
{
    auto* self = static_cast<TestPcm*>(io->private_data);
    if (!self->state->clocked)
        return static_cast<snd_pcm_sframes_t>(self->hwPointer % io->buffer_size);
    if (!testPcmAdvance(*self))
        return -EPIPE;
    return static_cast<snd_pcm_sframes_t>(static_cast<uint64_t>(self->played) % io->buffer_size);
}
inline int testPcmDelay(snd_pcm_ioplug_t* io, snd_pcm_sframes_t* delay)
{
    auto* self = static_cast<TestPcm*>(io->private_data);
    if (!self->state->clocked) {
        *delay = 0;
        return 0;
    }
    if (!testPcmAdvance(*self))
        return -EPIPE;
    *delay = static_cast<snd_pcm_sframes_t>(self->run.written - static_cast<uint64_t>(self->played));
    return 0;
}
inline int testPcmPollRevents(snd_pcm_ioplug_t* io, struct pollfd*, unsigned int, unsigned short* revents)
{
    // The timer ticks every millisecond: a writer waiting for room looks again.
    auto* self = static_cast<TestPcm*>(io->private_data);
    uint64_t ticks = 0;
    if (self->timer >= 0 && read(self->timer, &ticks, sizeof ticks) < 0)
        ticks = 0;
    *revents = POLLOUT;
    return 0;
}
inline snd_pcm_sframes_t testPcmTransfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                         snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    auto* self = static_cast<TestPcm*>(io->private_data);
    TestPcmState& state = *self->state;
    const int number = ++state.transfers;
    if (state.failFromTransfer > 0 && number >= state.failFromTransfer &&
        (state.failCount < 0 || number < state.failFromTransfer + state.failCount)) {
        ++state.failures;
        return state.failError;
    }
    if (state.capture) {
        const size_t frameBytes = static_cast<size_t>(snd_pcm_format_physical_width(io->format) / 8) * io->channels;
        const auto* base = static_cast<const uint8_t*>(areas[0].addr) + (areas[0].first / 8) + offset * frameBytes;
        state.captured.insert(state.captured.end(), base, base + size * frameBytes);
    }
    self->hwPointer += size;
    self->run.written += size;
    state.frames += size;
    return static_cast<snd_pcm_sframes_t>(size);
}
inline int testPcmPrepare(snd_pcm_ioplug_t* io)
{
    auto* self = static_cast<TestPcm*>(io->private_data);
    if (self->run.written > 0) { // a stretch that ended without a stop (an underrun recovered)
        self->run.played = static_cast<uint64_t>(self->played);
        self->state->runs.push_back(self->run);
    }
    self->hwPointer = 0;
    self->playing = false;
    self->dry = false;
    self->played = 0.0;
    self->run = TestPcmState::Run{self->state->frames.load(), 0, 0};
    ++self->state->prepares;
    return 0;
}
inline int testPcmClose(snd_pcm_ioplug_t* io)
{
    auto* self = static_cast<TestPcm*>(io->private_data);
    if (self->timer >= 0)
        close(self->timer);
    delete self;
    return 0;
}

inline const snd_pcm_ioplug_callback_t* testPcmCallbacks()
{
    static const snd_pcm_ioplug_callback_t callbacks = [] {
        snd_pcm_ioplug_callback_t c{};
        c.start = testPcmStart;
        c.stop = testPcmStop;
        c.pointer = testPcmPointer;
        c.transfer = testPcmTransfer;
        c.prepare = testPcmPrepare;
        c.close = testPcmClose;
        c.delay = testPcmDelay;
        c.poll_revents = testPcmPollRevents;
        return c;
    }();
    return &callbacks;
}

} // namespace detail

/// Opens an in-process playback PCM governed by `state`; 0 or a negative ALSA error code.
inline int openTestPcm(const std::shared_ptr<TestPcmState>& state, snd_pcm_t** pcm)
{
    auto* self = new detail::TestPcm();
    self->state = state;
    self->io.version = SND_PCM_IOPLUG_VERSION;
    self->io.name = "virelo test PCM";
    self->io.callback = detail::testPcmCallbacks();
    self->io.private_data = self;
    self->io.poll_fd = -1;
    if (state->clocked) {
        // A writer that finds no room waits in poll(): a timer wakes it every millisecond.
        self->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        const itimerspec every{{0, 1000000}, {0, 1000000}};
        if (self->timer < 0 || timerfd_settime(self->timer, 0, &every, nullptr) < 0) {
            if (self->timer >= 0)
                close(self->timer);
            delete self;
            return -ENOMEM;
        }
        self->io.poll_fd = self->timer;
        self->io.poll_events = POLLIN;
    }
    const int err = snd_pcm_ioplug_create(&self->io, "virelo_test", SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
        if (self->timer >= 0)
            close(self->timer);
        delete self;
        return err;
    }
    static const unsigned access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    snd_pcm_ioplug_set_param_list(&self->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
    snd_pcm_ioplug_set_param_list(&self->io, SND_PCM_IOPLUG_HW_FORMAT, static_cast<unsigned>(state->formats.size()),
                                  state->formats.data());
    snd_pcm_ioplug_set_param_minmax(&self->io, SND_PCM_IOPLUG_HW_CHANNELS, 2, 2);
    if (state->rates.empty())
        snd_pcm_ioplug_set_param_minmax(&self->io, SND_PCM_IOPLUG_HW_RATE, state->minRate, state->maxRate);
    else
        snd_pcm_ioplug_set_param_list(&self->io, SND_PCM_IOPLUG_HW_RATE, static_cast<unsigned>(state->rates.size()),
                                      state->rates.data());
    snd_pcm_ioplug_set_param_minmax(&self->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1u << 22);
    snd_pcm_ioplug_set_param_minmax(&self->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
    *pcm = self->io.pcm;
    return 0;
}

} // namespace testsupport

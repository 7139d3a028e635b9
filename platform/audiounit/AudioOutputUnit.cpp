#include "platform/audiounit/AudioOutputUnit.h"

#include "platform/session/AudioSession.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace audiounit
{

namespace
{

// Recoveries in a row without a frame written before the PCM counts as failed for good.
constexpr int kMaxRecoveriesInRow = 8;
// How long the render thread waits for room in a clocked PCM before it looks at the stop request again.
constexpr int kWaitMilliseconds = 100;
// Paced output that falls this far behind (a stalled client, a suspended process) restarts its clock instead of
// catching up in one burst; shorter delays are caught up, so the long-run pace stays exact.
constexpr int64_t kMaxNanosecondsBehind = 500000000;
// A stop that lets the card play out what it holds waits at most for the buffer's duration (never more than this
// at any pace), plus a little for the wake-ups, and looks again at least this often while a block is still to go.
constexpr double kMaxPlayOutSeconds = 0.5;
constexpr int64_t kPlayOutSlackNanoseconds = 20000000;
constexpr int64_t kMinPlayOutStepNanoseconds = 1000000;

int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double threadCpuSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

// SCHED_FIFO where RLIMIT_RTPRIO grants a priority; otherwise the thread stays as it is.
void raiseToRealTime()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == 0)
        return;
    sched_param param{};
    const int highest = sched_get_priority_max(SCHED_FIFO);
    param.sched_priority = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(highest)));
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

template <typename T> T roundClamped(float value, float scale, T low, T high)
{
    if (!(value == value))
        return 0; // NaN
    const float scaled = value * scale;
    if (scaled >= static_cast<float>(high))
        return high;
    if (scaled <= static_cast<float>(low))
        return low;
#if defined(__SSE2__)
    // The same rounding as lrintf (the current mode: to nearest, ties to even) without the library call, which
    // the compiler must keep for errno's sake: one instruction per sample on the render thread.
    return static_cast<T>(_mm_cvtss_si32(_mm_set_ss(scaled)));
#else
    return static_cast<T>(std::lrintf(scaled));
#endif
}

} // namespace

void convertFloatToPcm(const float* in, uint8_t* out, size_t samples, snd_pcm_format_t format)
{
    switch (format) {
    case SND_PCM_FORMAT_S32_LE:
        for (size_t i = 0; i < samples; ++i) {
            // 2^31 does not fit a float's integers below it: clip at +1.0 explicitly.
            const float v = in[i];
            const int32_t s = v >= 1.0f ? INT32_MAX : roundClamped<int32_t>(v, 2147483648.0f, INT32_MIN, INT32_MAX);
            const uint32_t u = static_cast<uint32_t>(s);
            out[4 * i] = static_cast<uint8_t>(u);
            out[4 * i + 1] = static_cast<uint8_t>(u >> 8);
            out[4 * i + 2] = static_cast<uint8_t>(u >> 16);
            out[4 * i + 3] = static_cast<uint8_t>(u >> 24);
        }
        break;
    case SND_PCM_FORMAT_S24_3LE:
        for (size_t i = 0; i < samples; ++i) {
            const uint32_t u = static_cast<uint32_t>(roundClamped<int32_t>(in[i], 8388608.0f, -8388608, 8388607));
            out[3 * i] = static_cast<uint8_t>(u);
            out[3 * i + 1] = static_cast<uint8_t>(u >> 8);
            out[3 * i + 2] = static_cast<uint8_t>(u >> 16);
        }
        break;
    case SND_PCM_FORMAT_S16_LE:
        for (size_t i = 0; i < samples; ++i) {
            const uint16_t u = static_cast<uint16_t>(roundClamped<int16_t>(in[i], 32768.0f, -32768, 32767));
            out[2 * i] = static_cast<uint8_t>(u);
            out[2 * i + 1] = static_cast<uint8_t>(u >> 8);
        }
        break;
    default:
        std::memset(out, 0, samples * static_cast<size_t>(std::max(0, snd_pcm_format_physical_width(format) / 8)));
        break;
    }
}

std::unique_ptr<AudioOutputUnit> AudioOutputUnit::create()
{
    return std::unique_ptr<AudioOutputUnit>(new AudioOutputUnit());
}

AudioOutputUnit::~AudioOutputUnit()
{
    uninitialize();
}

OSStatus AudioOutputUnit::enableInput(bool enable)
{
    return enable ? kAudioUnitErr_InvalidProperty : noErr;
}

OSStatus AudioOutputUnit::setRenderCallback(const AURenderCallbackStruct& newCallback)
{
    if (running.load(std::memory_order_acquire))
        return kAudioUnitErr_CannotDoInCurrentContext;
    callback = newCallback;
    return noErr;
}

OSStatus AudioOutputUnit::setStreamFormat(const AudioStreamBasicDescription& streamFormat)
{
    const bool supported =
        streamFormat.mFormatID == kAudioFormatLinearPCM && (streamFormat.mFormatFlags & kAudioFormatFlagIsFloat) &&
        !(streamFormat.mFormatFlags & kAudioFormatFlagIsNonInterleaved) && streamFormat.mChannelsPerFrame == 2 &&
        streamFormat.mBitsPerChannel == 32 && streamFormat.mBytesPerFrame == 8 && streamFormat.mFramesPerPacket == 1;
    if (!supported)
        return kAudioUnitErr_FormatNotSupported;
    if (pcm != nullptr && streamFormat.mSampleRate != 0.0 && streamFormat.mSampleRate != rate)
        return kAudioUnitErr_CannotDoInCurrentContext;
    return noErr;
}

OSStatus AudioOutputUnit::initialize()
{
    if (pcm != nullptr)
        return noErr;
    session::AudioSession& audioSession = session::AudioSession::sharedInstance();
    session::OutputPcm opened;
    if (audioSession.openRoutePcm(opened, true) < 0 || opened.pcm == nullptr)
        return kAudioUnitErr_NoConnection;
    snd_pcm_nonblock(opened.pcm, 1);
    const auto route = audioSession.currentRoute();
    pcmName = route.outputs.empty() ? std::string() : route.outputs.front().UID;
    clockless = opened.clockless;
    speed = audioSession.pacingSpeed();
    const double wantedRate = audioSession.sampleRate();
    const double duration = audioSession.IOBufferDuration();

    snd_pcm_t* handle = opened.pcm;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_malloc(&hw);
    auto fail = [&](OSStatus status) {
        if (hw != nullptr)
            snd_pcm_hw_params_free(hw);
        snd_pcm_close(handle);
        return status;
    };
    if (hw == nullptr)
        return fail(kAudioUnitErr_NoConnection);

    const unsigned wholeRate = static_cast<unsigned>(std::lround(wantedRate));
    snd_pcm_format_t chosen = SND_PCM_FORMAT_UNKNOWN;
    if (snd_pcm_hw_params_any(handle, hw) < 0 || snd_pcm_hw_params_set_rate_resample(handle, hw, 0) < 0 ||
        snd_pcm_hw_params_set_access(handle, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_channels(handle, hw, 2) < 0)
        return fail(kAudioUnitErr_FormatNotSupported);
    for (snd_pcm_format_t candidate : session::kOutputFormats) {
        if (snd_pcm_hw_params_test_format(handle, hw, candidate) == 0) {
            chosen = candidate;
            break;
        }
    }
    if (chosen == SND_PCM_FORMAT_UNKNOWN || snd_pcm_hw_params_set_format(handle, hw, chosen) < 0 ||
        snd_pcm_hw_params_set_rate(handle, hw, wholeRate, 0) < 0)
        return fail(kAudioUnitErr_FormatNotSupported);
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(std::max(1.0, std::floor(duration * wholeRate + 0.5)));
    int dir = 0;
    snd_pcm_hw_params_set_period_size_near(handle, hw, &period, &dir);
    snd_pcm_uframes_t buffer = period * 4;
    snd_pcm_hw_params_set_buffer_size_near(handle, hw, &buffer);
    // Both sizes are settled now (each narrowed to one value); the hardware takes them at the first start.
    if (snd_pcm_hw_params_get_period_size(hw, &period, &dir) < 0 ||
        snd_pcm_hw_params_get_buffer_size(hw, &buffer) < 0 || period == 0 || buffer == 0)
        return fail(kAudioUnitErr_FormatNotSupported);

    pcm = handle;
    hwParams = hw;
    configured = false;
    format = chosen;
    rate = static_cast<double>(wholeRate);
    periodFrames = period;
    bufferFrames = buffer;
    bytesPerFrame = static_cast<size_t>(snd_pcm_format_physical_width(chosen) / 8) * 2;
    floatBuffer.assign(period * 2, 0.0f);
    pcmBuffer.assign(period * bytesPerFrame, 0);
    sampleTime = 0.0;
    lost.store(false, std::memory_order_release);
    audioSession.outputConfigured(rate, periodFrames, bufferFrames);
    return noErr;
}

OSStatus AudioOutputUnit::uninitialize()
{
    if (onRenderThread())
        return kAudioUnitErr_CannotDoInCurrentContext;
    stop();
    if (pcm == nullptr)
        return noErr;
    snd_pcm_close(pcm);
    pcm = nullptr;
    snd_pcm_hw_params_free(hwParams);
    hwParams = nullptr;
    configured = false;
    session::AudioSession::sharedInstance().outputReleased();
    return noErr;
}

bool AudioOutputUnit::configurePcm()
{
    if (configured)
        return true;
    if (snd_pcm_hw_params(pcm, hwParams) < 0)
        return false;
    // The buffers were sized for the settled period: the PCM must have taken exactly that.
    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
    int dir = 0;
    if (snd_pcm_hw_params_get_period_size(hwParams, &period, &dir) < 0 ||
        snd_pcm_hw_params_get_buffer_size(hwParams, &buffer) < 0 || period != periodFrames || buffer != bufferFrames)
        return false;
    // The stream starts once the buffer is full and wakes us when a period is free.
    snd_pcm_sw_params_t* sw = nullptr;
    if (snd_pcm_sw_params_malloc(&sw) < 0)
        return false;
    configured = snd_pcm_sw_params_current(pcm, sw) >= 0 &&
                 snd_pcm_sw_params_set_start_threshold(pcm, sw, buffer) >= 0 &&
                 snd_pcm_sw_params_set_avail_min(pcm, sw, period) >= 0 && snd_pcm_sw_params(pcm, sw) >= 0;
    snd_pcm_sw_params_free(sw);
    return configured;
}

OSStatus AudioOutputUnit::start()
{
    if (pcm == nullptr)
        return kAudioUnitErr_Uninitialized;
    if (onRenderThread())
        return kAudioUnitErr_CannotDoInCurrentContext;
    if (running.load(std::memory_order_acquire))
        return noErr;
    joinRenderThread(); // a run that ended by itself
    if (lost.load(std::memory_order_acquire) || !configurePcm())
        return kAudioUnitErr_NoConnection;
    snd_pcm_drop(pcm);
    if (snd_pcm_prepare(pcm) < 0)
        return kAudioUnitErr_NoConnection;
    stopRequested.store(false, std::memory_order_release);
    running.store(true, std::memory_order_release);
    renderThread = std::thread(&AudioOutputUnit::renderLoop, this);
    return noErr;
}

OSStatus AudioOutputUnit::stop()
{
    requestStop();
    if (onRenderThread()) {
        // Called from the render callback: the render thread finishes after it returns; someone else joins.
        running.store(false, std::memory_order_release);
        return noErr;
    }
    joinRenderThread();
    running.store(false, std::memory_order_release);
    return noErr;
}

void AudioOutputUnit::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex);
        stopRequested.store(true, std::memory_order_release);
    }
    stopSignal.notify_all();
}

void AudioOutputUnit::waitUntil(int64_t deadline)
{
    // A paced run sleeps about a buffer ahead at a time; a stop must not wait for that sleep to end (a song change
    // stops and starts the unit on the main thread).
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(deadline - monotonicNanoseconds());
    std::unique_lock<std::mutex> lock(stopMutex);
    stopSignal.wait_until(lock, until, [this] { return stopRequested.load(std::memory_order_acquire); });
}

bool AudioOutputUnit::onRenderThread() const
{
    return renderThreadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void AudioOutputUnit::joinRenderThread()
{
    if (renderThread.joinable())
        renderThread.join();
    renderThreadId.store(std::thread::id(), std::memory_order_release);
}

void AudioOutputUnit::renderLoop()
{
    renderThreadId.store(std::this_thread::get_id(), std::memory_order_release);
    raiseToRealTime();
    periodNanoseconds = static_cast<double>(periodFrames) * 1e9 / (rate * speed);
    // A device with a clock takes periods up to a buffer ahead of what it plays. Paced output does the same: a
    // period may go out early by up to the buffer less one period; once further ahead the thread sleeps until
    // that period is due and then fills the buffer again. One sleep per buffer rather than per period: at high
    // pacing speeds a period lasts a fraction of a millisecond, and the wake-ups would cost more than the audio.
    const auto slackNanoseconds = static_cast<int64_t>(
        static_cast<double>(bufferFrames > periodFrames ? bufferFrames - periodFrames : 0) * 1e9 / (rate * speed));
    clockStart = monotonicNanoseconds();
    runFrames = 0;
    blockSilent = true;
    trailingSilence = 0;
    pendingFrames = 0;
    uint64_t periods = 0;
    bool failed = false;
    AudioBufferList list;
    list.mNumberBuffers = 1;
    while (!stopRequested.load(std::memory_order_acquire)) {
        list.mBuffers[0].mNumberChannels = 2;
        list.mBuffers[0].mDataByteSize = static_cast<uint32_t>(periodFrames * 2 * sizeof(float));
        list.mBuffers[0].mData = floatBuffer.data();
        AudioTimeStamp stamp;
        stamp.mSampleTime = sampleTime;
        stamp.mHostTime = static_cast<uint64_t>(monotonicNanoseconds());
        AudioUnitRenderActionFlags flags = 0;
        if (callback.inputProc != nullptr) {
            callback.inputProc(callback.inputProcRefCon, &flags, &stamp, 0, static_cast<uint32_t>(periodFrames), &list);
            blockSilent = (flags & kAudioUnitRenderAction_OutputIsSilence) != 0;
        } else {
            std::fill(floatBuffer.begin(), floatBuffer.end(), 0.0f);
            blockSilent = true;
        }
        // A rendered block is always written: the client's state (positions, DoP markers) has moved past it.
        convertFloatToPcm(floatBuffer.data(), pcmBuffer.data(), periodFrames * 2, format);
        if (clockless && !stopRequested.load(std::memory_order_acquire)) {
            // Our own clock: period k is due at start + k periods (divided by the speed factor).
            const int64_t now = monotonicNanoseconds();
            int64_t due = clockStart + static_cast<int64_t>(static_cast<double>(periods) * periodNanoseconds);
            if (now - due > kMaxNanosecondsBehind) {
                clockStart = now - static_cast<int64_t>(static_cast<double>(periods) * periodNanoseconds);
                due = now;
            }
            if (due - now > slackNanoseconds)
                waitUntil(due);
            ++periods;
        }
        if (!writePeriod()) {
            failed = true;
            break;
        }
        sampleTime += static_cast<double>(periodFrames);
        playingOut.store(queuedFrames() > static_cast<int64_t>(trailingSilence), std::memory_order_release);
    }
    if (!failed)
        playOutQueue();
    snd_pcm_drop(pcm);
    playingOut.store(false, std::memory_order_release);
    cpuSeconds.store(threadCpuSeconds(), std::memory_order_release);
    running.store(false, std::memory_order_release);
    if (failed) {
        lost.store(true, std::memory_order_release);
        session::AudioSession::sharedInstance().outputLost(pcmName);
    }
}

int64_t AudioOutputUnit::queuedFrames()
{
    if (clockless) {
        // Our pace stands for the card's clock: what was written beyond the frames due by now.
        const double due = static_cast<double>(monotonicNanoseconds() - clockStart) / periodNanoseconds *
                           static_cast<double>(periodFrames);
        return std::max<int64_t>(0, static_cast<int64_t>(runFrames) - static_cast<int64_t>(due));
    }
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm, &delay) < 0)
        return -1;
    return std::max<int64_t>(0, delay);
}

void AudioOutputUnit::playOutQueue()
{
    // A stream that ends in sound is cut where it stands anyway (nothing faded it out, or the music must stop now).
    if (!blockSilent)
        return;
    const double framesPerSecond = rate * (clockless ? speed : 1.0);
    const double limitSeconds = std::min(static_cast<double>(bufferFrames) / framesPerSecond, kMaxPlayOutSeconds);
    const int64_t deadline =
        monotonicNanoseconds() + static_cast<int64_t>(limitSeconds * 1e9) + kPlayOutSlackNanoseconds;
    const auto quarterPeriod = static_cast<int64_t>(static_cast<double>(periodFrames) * 0.25e9 / framesPerSecond);
    for (;;) {
        if (pendingFrames > 0) {
            // The rest of the silent block: written as the card makes room, so that silence, not whatever the
            // card's buffer held before, follows the sound when the card comes to it.
            const uint8_t* data = pcmBuffer.data() + (periodFrames - pendingFrames) * bytesPerFrame;
            const snd_pcm_sframes_t result = snd_pcm_writei(pcm, data, pendingFrames);
            if (result > 0) {
                pendingFrames -= static_cast<snd_pcm_uframes_t>(result);
                trailingSilence += static_cast<uint64_t>(result);
                runFrames += static_cast<uint64_t>(result);
                written.fetch_add(static_cast<uint64_t>(result), std::memory_order_acq_rel);
            } else if (result != 0 && result != -EAGAIN) {
                return; // failed, or ran dry: nothing is left to hear
            }
        }
        const int64_t queued = queuedFrames();
        if (queued < 0 || queued <= static_cast<int64_t>(trailingSilence))
            return; // every frame of sound has been played
        // Fewer frames than the start threshold were written since the stream began: start the card on them.
        if (!clockless && snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED && snd_pcm_start(pcm) < 0)
            return;
        const int64_t now = monotonicNanoseconds();
        if (now >= deadline)
            return; // a card that does not play (stalled, or gone without saying so) is not waited for
        auto wait = static_cast<int64_t>(static_cast<double>(queued - static_cast<int64_t>(trailingSilence)) * 1e9 /
                                         framesPerSecond);
        if (pendingFrames > 0)
            wait = std::min(wait, quarterPeriod);
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(std::min(std::max(wait, kMinPlayOutStepNanoseconds), deadline - now)));
    }
}

bool AudioOutputUnit::writePeriod()
{
    const uint8_t* data = pcmBuffer.data();
    snd_pcm_uframes_t left = periodFrames;
    pendingFrames = 0;
    int recoveries = 0;
    while (left > 0) {
        snd_pcm_sframes_t result = snd_pcm_writei(pcm, data, left);
        if (result > 0) {
            data += static_cast<size_t>(result) * bytesPerFrame;
            left -= static_cast<snd_pcm_uframes_t>(result);
            written.fetch_add(static_cast<uint64_t>(result), std::memory_order_acq_rel);
            runFrames += static_cast<uint64_t>(result);
            trailingSilence = blockSilent ? trailingSilence + static_cast<uint64_t>(result) : 0;
            recoveries = 0;
            continue;
        }
        if (result == 0 || result == -EAGAIN) {
            if (stopRequested.load(std::memory_order_acquire)) {
                // A clocked PCM is full: the rest of a silent block follows while the card plays out what it
                // holds; the rest of a block of sound is dropped.
                pendingFrames = blockSilent ? left : 0;
                return true;
            }
            const int ready = snd_pcm_wait(pcm, kWaitMilliseconds);
            if (ready >= 0)
                continue;
            result = ready;
        }
        if (result == -EPIPE || result == -ESTRPIPE || result == -EINTR) {
            if (result == -EPIPE)
                underruns.fetch_add(1, std::memory_order_acq_rel);
            if (++recoveries > kMaxRecoveriesInRow || snd_pcm_recover(pcm, static_cast<int>(result), 1) < 0)
                return false;
            continue;
        }
        return false; // -ENODEV (unplugged), -EBADFD, -EIO: gone for good
    }
    return true;
}

} // namespace audiounit

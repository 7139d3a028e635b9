#pragma once
// The output audio unit on ALSA. It opens the audio session's route (session/AudioSession.h) when it is
// initialised and settles the configuration there (format, rate, period and buffer, so what the PCM refuses is
// known at once), but hands that configuration to the hardware only when it first starts: a unit that is made
// and dropped again without playing (a device reopened at another rate before anything plays) never switches
// the card's clock, so a DAC is not made to change rate, or to leave DSD, for nothing. While it runs, a render
// thread of its own asks the render callback for one period of interleaved stereo floats at a time and writes
// it to the PCM: S32_LE where the PCM takes it (else S24_3LE, else S16_LE), so 24-bit PCM and DSD-over-PCM words
// reach the card bit for bit. A PCM without a clock (the null sink, a `file` PCM over `null`) is paced at real
// time times the session's pacing speed.
//
// Underruns are recovered (snd_pcm_recover) and counted. A PCM that fails for good (a card unplugged, a PCM
// that keeps failing after recovery) stops the unit, which tells the session (the route changes).
//
// A stop lets the card play what it holds when that ends in silence (the render callback flags a silent block
// with kAudioUnitRenderAction_OutputIsSilence): the fade-out before it was only just handed over, up to a buffer
// ahead of what the card plays, and dropping it would cut the music mid-wave after all. The render thread, which
// renders nothing more by then, waits until the card has played every frame of sound (for a paced PCM: until the
// pace has reached it), at most for the buffer's duration, and only then drops the rest. A queue that ends in
// sound (a stop that did not wait for a fade) is dropped at once, as is anything after the PCM failed.
//
// Every buffer is sized in initialize(); the render thread allocates nothing. The control operations run on
// control threads; stop() may also be called from inside the render callback, where it only asks the render
// thread to finish (and play out what the card holds), and the thread is joined by the next start(), stop(),
// uninitialize() or the destructor.
#include <alsa/asoundlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audiounit
{

using OSStatus = int32_t;
constexpr OSStatus noErr = 0;
constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
constexpr OSStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
constexpr OSStatus kAudioUnitErr_NoConnection = -10876; ///< the route's PCM cannot be opened or configured

constexpr uint32_t kAudioFormatLinearPCM = 0x6c70636d; // 'lpcm'
constexpr uint32_t kAudioFormatFlagIsFloat = 1u << 0;
constexpr uint32_t kAudioFormatFlagIsPacked = 1u << 3;
constexpr uint32_t kAudioFormatFlagIsNonInterleaved = 1u << 5;

struct AudioStreamBasicDescription {
    double mSampleRate = 0.0; ///< 0: the hardware's (the session's) rate
    uint32_t mFormatID = 0;
    uint32_t mFormatFlags = 0;
    uint32_t mBytesPerPacket = 0;
    uint32_t mFramesPerPacket = 0;
    uint32_t mBytesPerFrame = 0;
    uint32_t mChannelsPerFrame = 0;
    uint32_t mBitsPerChannel = 0;
    uint32_t mReserved = 0;
};

struct AudioBuffer {
    uint32_t mNumberChannels = 0;
    uint32_t mDataByteSize = 0;
    void* mData = nullptr;
};

struct AudioBufferList {
    uint32_t mNumberBuffers = 0;
    AudioBuffer mBuffers[1];
};

struct AudioTimeStamp {
    double mSampleTime = 0.0; ///< frames rendered before this block
    uint64_t mHostTime = 0;   ///< CLOCK_MONOTONIC, nanoseconds
};

using AudioUnitRenderActionFlags = uint32_t;
/// Set by the render callback: the block it rendered is silence.
constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_OutputIsSilence = 1u << 4;
using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, uint32_t inBusNumber, uint32_t inNumberFrames,
                                      AudioBufferList* ioData);

struct AURenderCallbackStruct {
    AURenderCallback inputProc = nullptr;
    void* inputProcRefCon = nullptr;
};

class AudioOutputUnit
{
public:
    /// A new output unit for the session's route (the null sink stands in when there is no card).
    static std::unique_ptr<AudioOutputUnit> create();
    ~AudioOutputUnit();
    AudioOutputUnit(const AudioOutputUnit&) = delete;
    AudioOutputUnit& operator=(const AudioOutputUnit&) = delete;

    /// Output only: enabling input fails with kAudioUnitErr_InvalidProperty.
    OSStatus enableInput(bool enable);
    /// The unit's channel layout is always stereo.
    OSStatus setStereoChannelLayout() { return noErr; }
    OSStatus setRenderCallback(const AURenderCallbackStruct& callback);
    /// Packed interleaved 2-channel 32-bit float only; the rate must be 0 or the session's.
    OSStatus setStreamFormat(const AudioStreamBasicDescription& format);

    /// Opens the route's PCM and settles its configuration at the session's rate and buffer duration (the
    /// hardware takes it at the first start); sizes every buffer.
    OSStatus initialize();
    /// Stops the unit and closes the PCM: the route is free for other programs.
    OSStatus uninitialize();
    bool isInitialized() const { return pcm != nullptr; }
    /// True once the PCM took the configuration (the first start after initialize()).
    bool isConfigured() const { return configured; }

    OSStatus start();
    /// Stops the unit; when what the PCM holds ends in silence, returns once the card has played the sound in it
    /// (at most a buffer's duration later).
    OSStatus stop();
    bool isRunning() const { return running.load(std::memory_order_acquire); }
    /// Any thread: the PCM holds sound the card has not played yet, as the render thread saw it after its last
    /// write (up to a period late); false when it holds only silence and once the unit has stopped.
    bool isPlayingOut() const { return playingOut.load(std::memory_order_acquire); }

    /// Frames per render call (the PCM's period); 0 before initialize().
    uint32_t maximumFramesPerSlice() const { return static_cast<uint32_t>(periodFrames); }
    double sampleRate() const { return rate; }
    snd_pcm_format_t pcmFormat() const { return format; }
    bool isPaced() const { return clockless; }

    // Statistics, readable from any thread.
    uint64_t framesWritten() const { return written.load(std::memory_order_acquire); }
    uint32_t underrunCount() const { return underruns.load(std::memory_order_acquire); }
    /// True once the PCM failed for good; the unit stopped.
    bool deviceLost() const { return lost.load(std::memory_order_acquire); }
    /// CPU time the render thread used in its last run (set when that run ends).
    double renderThreadCpuSeconds() const { return cpuSeconds.load(std::memory_order_acquire); }

private:
    AudioOutputUnit() = default;

    /// Hands the settled configuration to the PCM; false when it refuses it.
    bool configurePcm();
    void renderLoop();
    /// Writes one converted period; false when the PCM failed for good. A clocked PCM that is full when a stop
    /// is asked for keeps the rest of the block (pendingFrames).
    bool writePeriod();
    /// Frames the card has still to play of what was written, or -1 when the PCM cannot tell (it failed, or ran
    /// dry). A paced PCM counts what is ahead of its pace.
    int64_t queuedFrames();
    /// After the last block, before the drop: when the stream ends in silence, waits until the card has played
    /// the sound before it (writing the rest of a silent block as room comes), at most for the buffer's duration.
    void playOutQueue();
    void joinRenderThread();
    bool onRenderThread() const;
    /// Asks the render thread to finish and wakes it from a paced wait.
    void requestStop();
    /// The render thread's paced wait: until `deadline` (CLOCK_MONOTONIC nanoseconds) or a stop request.
    void waitUntil(int64_t deadline);

    AURenderCallbackStruct callback;
    snd_pcm_t* pcm = nullptr;
    /// The configuration settled by initialize(), handed to the PCM by the first start().
    snd_pcm_hw_params_t* hwParams = nullptr;
    bool configured = false;
    std::string pcmName;
    bool clockless = false;
    double speed = 1.0;
    double rate = 0.0;
    snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
    size_t bytesPerFrame = 0;
    unsigned long periodFrames = 0;
    unsigned long bufferFrames = 0;
    std::vector<float> floatBuffer;
    std::vector<uint8_t> pcmBuffer;

    std::thread renderThread;
    std::atomic<std::thread::id> renderThreadId{};
    std::atomic<bool> stopRequested{false};
    /// A stop request wakes a paced wait at once (set under the mutex, so the wait cannot miss it).
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    std::atomic<bool> running{false};
    std::atomic<bool> lost{false};
    std::atomic<uint64_t> written{0};
    std::atomic<uint32_t> underruns{0};
    std::atomic<double> cpuSeconds{0.0};
    std::atomic<bool> playingOut{false};
    double sampleTime = 0.0;

    // The render thread's own. The block last rendered is silence; frames of silence at the end of what the PCM
    // was given; frames of the last block still to write (a stop found the PCM full).
    bool blockSilent = true;
    uint64_t trailingSilence = 0;
    snd_pcm_uframes_t pendingFrames = 0;
    // A paced run's clock: period k is due at clockStart + k periods; frames written in the run.
    int64_t clockStart = 0;
    double periodNanoseconds = 0.0;
    uint64_t runFrames = 0;
};

/// Converts interleaved floats (full scale 1.0) to a PCM format, rounding to nearest and clipping.
void convertFloatToPcm(const float* in, uint8_t* out, size_t samples, snd_pcm_format_t format);

} // namespace audiounit

/*
 * Turns the blocks of one client into the interleaved stereo float stream of an audio output unit.
 * PCM samples are copied; from the lowest DSD rate up, 16 one-bit samples per channel are packed
 * into each frame as DoP, so the hardware runs at a sixteenth of the DSD rate. open() sets the
 * mode and the channel layout and builds a stopped unit, start() attaches the client, and
 * startOutputUnit() sets the unit running; stop() has to come before close(). The device lock
 * guards the client pointer and the channel planes, and render() holds it for a whole block.
 */
#include "engine/player/audiodevice/iOSAudioDSDIODevice.h"

#include "engine/foundation/util/DsdHelpers.h"
#include "platform/session/AudioSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace juce
{

namespace
{

// 4096 frames of 16 one-bit samples make the 65536 samples that getBufferSizesForRate() gives as
// the one DSD size.
constexpr int kDsdBlockFrames = 4096;
constexpr int kMinBlockFrames = 256;
constexpr int kMaxBlockFrames = 4096;
constexpr double kDopScale = 1.0 / 2147483648.0; // 2^-31
// A PCM block counts as silence when no sample reaches half a step of 24 bits: an equaliser's tail that has rung
// down to there resolves to nothing on any card.
constexpr float kSilentLevel = 1.0f / 16777216.0f; // 2^-24

session::AudioSession& audioSession()
{
    return session::AudioSession::sharedInstance();
}

// Keeps channels 0 and 1 of a bit set; returns the count and the lowest kept channel (-1 when none).
int keepFirstTwo(const BigInteger& bits, int& firstChannel)
{
    // Works on a copy and clears bits 2 up to the highest. With bits 1 and 3 set, highest is 3,
    // two bits from 2 on are cleared, firstChannel becomes 1 and the count is 1.
    BigInteger kept(bits);
    const int highest = kept.getHighestBit();
    if (highest >= 2)
        kept.setRange(2, highest - 1, false);
    firstChannel = kept.findNextSetBit(0);
    return kept.countNumberOfSetBits();
}

// One DoP sample: marker above the two DSD bytes, a zero low byte, as a float in -1..1 that keeps its 24
// significant bits exactly.
inline float dopSample(uint8_t marker, uint8_t first, uint8_t second)
{
    // Put together unsigned, so that a marker with its top bit set can be shifted into bit 31.
    // Read as signed, the bytes 0x40, 0, 0 give 0.5 and 0x80, 0, 0 give -1.0.
    const int32_t word =
        static_cast<int32_t>((static_cast<uint32_t>(marker) << 24) | (static_cast<uint32_t>(first) << 16) |
                             (static_cast<uint32_t>(second) << 8));
    return static_cast<float>(static_cast<double>(word) * kDopScale);
}

// A NaN fails the comparison, so a block that holds one does not count as silence. An empty block
// does.
bool isPcmSilence(const float* samples, size_t count)
{
    return std::all_of(samples, samples + count, [](float v) { return std::fabs(v) < kSilentLevel; });
}

bool isDsdSilence(const uint8_t* bytes, size_t count)
{
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == iOSAudioDSDIODevice::kDsdSilence; });
}

} // namespace

// Static, so the markers go on alternating across units, reopens and device objects. Only the
// lowest bit is used, and wrapping from 4294967295 to 0 still goes from odd to even.
std::atomic<uint32_t> iOSAudioDSDIODevice::stereoMarkerCounter{0};
std::atomic<uint32_t> iOSAudioDSDIODevice::monoMarkerCounter{0};

iOSAudioDSDIODevice::iOSAudioDSDIODevice() : AudioIODevice("iOS Audio DSD", "Audio") {}

iOSAudioDSDIODevice::~iOSAudioDSDIODevice()
{
    // An open() that got no unit also leaves opened set, so the session is deactivated in that
    // case too.
    if (opened)
        close();
}

std::vector<std::string> iOSAudioDSDIODevice::getOutputChannelNames()
{
    return {"Left", "Right"};
}

std::vector<std::string> iOSAudioDSDIODevice::getInputChannelNames()
{
    return {};
}

std::vector<double> iOSAudioDSDIODevice::getAvailableSampleRates()
{
    std::vector<double> rates{44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    // Keep the list ascending, with the DSD rates last: the device manager looks for the first
    // rate at or above the wanted one.
    if (offerDsdRates && session::AudioSession::sharedInstance().isDsdOverPcmAllowed())
        rates.insert(rates.end(), {2822400.0, 5644800.0, 11289600.0});
    return rates;
}

std::vector<int> iOSAudioDSDIODevice::getAvailableBufferSizes()
{
    // Only the mode matters for the sizes, so any rate of that mode will do.
    return getBufferSizesForRate(dsdMode ? static_cast<double>(kLowestDsdRate) : 0.0);
}

std::vector<int> iOSAudioDSDIODevice::getBufferSizesForRate(double sampleRate)
{
    if (sampleRate >= kLowestDsdRate)
        return {65536};
    return {256, 512, 1024, 2048, 4096};
}

std::string iOSAudioDSDIODevice::open(const BigInteger& inputChannels, const BigInteger& outputChannels,
                                      double sampleRate, int bufferSizeSamples)
{
    // The render thread of a running unit reads the mode and the channel layout: stop it before they change.
    disposeAudioUnit();
    dsdMode = sampleRate >= kLowestDsdRate;
    // DSD ignores the requested size. PCM clamps it, so 100 becomes 256 and 10000 becomes 4096.
    const int blockFrames = dsdMode ? kDsdBlockFrames : std::clamp(bufferSizeSamples, kMinBlockFrames, kMaxBlockFrames);

    numOutputChannels = keepFirstTwo(outputChannels, firstOutputChannel);
    numInputChannels = keepFirstTwo(inputChannels, firstInputChannel);

    session::AudioSession& session = audioSession();
    session.setCategory(session::AVAudioSessionCategoryPlayback);
    // Each frame carries 16 one-bit samples: 2822400 asks the hardware for 176400, and 4096 frames
    // then last about 23 ms.
    const double hardwareRate = dsdMode ? sampleRate * 0.0625 : sampleRate;
    session.setPreferredSampleRate(hardwareRate);
    session.setPreferredIOBufferDuration(blockFrames / hardwareRate);

    // Set before the unit is known to exist, so that close() does its work after a failed open as
    // well.
    opened = true;
    // The result shows in audioUnit, which stays null on failure and is tested below.
    createAudioUnit();
    session.setActive(true);
    return audioUnit != nullptr ? std::string() : std::string("Couldn't open the device");
}

void iOSAudioDSDIODevice::close()
{
    if (!opened)
        return;
    // The client is not detached here, and stop() does nothing once this is false. A client still
    // attached would therefore not hear audioDeviceStopped().
    opened = false;
    session::AudioSession& session = audioSession();
    session.setCategory(session::AVAudioSessionCategoryPlayback);
    stopOutputUnit();
    session.setActive(false);
    disposeAudioUnit();
}

bool iOSAudioDSDIODevice::isOpen()
{
    return opened;
}

void iOSAudioDSDIODevice::start(AudioIODeviceCallback* newCallback)
{
    if (!opened)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(deviceLock);
        // Attaching the same client again is ignored, so it is not told a second time.
        if (newCallback == callback)
            return;
    }
    // Told before it is attached and without the lock, so the client can read the rate and size
    // and prepare before its first block. Until then render() keeps serving the former client, or
    // silence.
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart(this);
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    callback = newCallback;
}

void iOSAudioDSDIODevice::stop()
{
    if (!opened)
        return;
    AudioIODeviceCallback* previous = nullptr;
    {
        // render() holds this lock while it calls the client, so taking it waits for a block in
        // progress. Afterwards the client gets no more blocks, and it is told outside the lock.
        // The unit itself may run on and play silence.
        std::lock_guard<std::recursive_mutex> lock(deviceLock);
        previous = callback;
        callback = nullptr;
    }
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

// Says that a client is attached, not that the unit runs; isOutputUnitRunning() tells that.
bool iOSAudioDSDIODevice::isPlaying()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    return opened && callback != nullptr;
}

int iOSAudioDSDIODevice::getCurrentBufferSizeSamples()
{
    const session::AudioSession& session = audioSession();
    // Comes from what the session reports, which need not be what open() asked for. The 0.5 rounds
    // to the nearest frame, as the product can fall just under a whole number. In DSD mode 4096
    // frames count as 65536 samples.
    const int frames = static_cast<int>(session.IOBufferDuration() * session.sampleRate() + 0.5);
    return dsdMode ? frames * 16 : frames;
}

double iOSAudioDSDIODevice::getCurrentSampleRate()
{
    const double rate = audioSession().sampleRate();
    // Undoes the division in open(): a hardware rate of 176400 is reported as 2822400.
    return dsdMode ? rate * 16.0 : rate;
}

int iOSAudioDSDIODevice::getCurrentBitDepth()
{
    return dsdMode ? 1 : 32;
}

int iOSAudioDSDIODevice::getOutputLatencyInSamples()
{
    // Counted in samples of the current mode: 0.01 s is 441 samples at 44100 and 28224 at 2822400.
    return static_cast<int>(std::lround(audioSession().outputLatency() * getCurrentSampleRate()));
}

int iOSAudioDSDIODevice::getInputLatencyInSamples()
{
    return static_cast<int>(std::lround(audioSession().inputLatency() * getCurrentSampleRate()));
}

bool iOSAudioDSDIODevice::setAudioPreprocessingEnabled(bool shouldBeEnabled)
{
    return audioSession().setMode(shouldBeEnabled ? session::AVAudioSessionModeDefault
                                                  : session::AVAudioSessionModeMeasurement);
}

void iOSAudioDSDIODevice::startOutputUnit()
{
    // The flag follows only a start that the unit accepted, so a refused one does not count as
    // running.
    if (audioUnit != nullptr && audioUnit->start() == audiounit::noErr)
        unitRunning.store(true, std::memory_order_release);
}

void iOSAudioDSDIODevice::stopOutputUnit()
{
    if (audioUnit != nullptr && audioUnit->stop() == audiounit::noErr)
        unitRunning.store(false, std::memory_order_release);
}

bool iOSAudioDSDIODevice::isOutputUnitRunning()
{
    // The unit also stops by itself when its PCM fails for good.
    return unitRunning.load(std::memory_order_acquire) && audioUnit != nullptr && audioUnit->isRunning();
}

bool iOSAudioDSDIODevice::isOutputUnitPlayingOut()
{
    return isOutputUnitRunning() && audioUnit->isPlayingOut();
}

// Builds the unit from the mode and channel counts that the last open() set. The new unit is
// stopped, so startOutputUnit() has to follow.
void iOSAudioDSDIODevice::restartOutputUnit()
{
    if (!opened)
        return;
    createAudioUnit();
    audioSession().setActive(true);
}

// Leaves opened, the mode and the client as they are, so acquireOutputUnit() can go on without
// another open() or start(). A second call finds no unit and does nothing.
void iOSAudioDSDIODevice::releaseOutputUnit()
{
    if (!opened || audioUnit == nullptr)
        return;
    stopOutputUnit();
    disposeAudioUnit();
    audioSession().setActive(false);
}

bool iOSAudioDSDIODevice::acquireOutputUnit()
{
    if (opened && audioUnit == nullptr)
        restartOutputUnit();
    // Also true when the unit was there all along; false on a closed device, whose unit close()
    // has disposed of.
    return audioUnit != nullptr;
}

void iOSAudioDSDIODevice::disposeAudioUnit()
{
    if (audioUnit == nullptr)
        return;
    audioUnit->uninitialize();
    audioUnit.reset();
    // A new unit starts stopped: the flag must not survive a reopen.
    unitRunning.store(false, std::memory_order_release);
}

// The unit is built in a local and stored only once it has initialised. After any failure
// audioUnit is null, which is what open() and acquireOutputUnit() test.
bool iOSAudioDSDIODevice::createAudioUnit()
{
    disposeAudioUnit();
    std::unique_ptr<audiounit::AudioOutputUnit> unit = audiounit::AudioOutputUnit::create();
    if (unit == nullptr)
        return false;
    if (numInputChannels >= 1)
        unit->enableInput(true);
    unit->setStereoChannelLayout();
    audiounit::AURenderCallbackStruct render;
    render.inputProc = &iOSAudioDSDIODevice::renderCallback;
    // The unit calls back with this raw pointer, so the device has to outlive its unit.
    render.inputProcRefCon = this;
    unit->setRenderCallback(render);
    streamFormat = audiounit::AudioStreamBasicDescription{};
    streamFormat.mSampleRate = 0.0;
    streamFormat.mFormatID = audiounit::kAudioFormatLinearPCM;
    streamFormat.mFormatFlags = audiounit::kAudioFormatFlagIsFloat | audiounit::kAudioFormatFlagIsPacked;
    // Two interleaved channels of 4 bytes each. render() counts on this layout when it writes to
    // out[2 * i] and out[2 * i + 1].
    streamFormat.mBytesPerPacket = 8;
    streamFormat.mFramesPerPacket = 1;
    streamFormat.mBytesPerFrame = 8;
    streamFormat.mChannelsPerFrame = 2;
    streamFormat.mBitsPerChannel = 32;
    unit->setStreamFormat(streamFormat);
    // A unit that cannot reach the route's PCM is no unit: open then reports the failure.
    if (unit->initialize() != audiounit::noErr)
        return false;

    // Size the planes for the largest block the unit will ask for, here rather than on the render thread.
    const session::AudioSession& session = audioSession();
    const int sessionFrames = static_cast<int>(session.IOBufferDuration() * session.sampleRate() + 0.5);
    // render() answers a block larger than the planes with silence, so the larger of the two
    // figures counts.
    const int frames = std::max(sessionFrames, static_cast<int>(unit->maximumFramesPerSlice()));
    {
        // render() reads the planes and their pointers under this lock, so resizing and repointing
        // have to look like one step to it.
        std::lock_guard<std::recursive_mutex> lock(deviceLock);
        if (numInputChannels + numOutputChannels >= 1) {
            // The planes are sized in floats, which is enough for DSD: it needs 2 bytes per frame
            // and channel where a float takes 4.
            scratch.setSize(numInputChannels + numOutputChannels, std::max(frames, 1), false, true, false);
            pointChannelsAtScratch();
        }
        audioUnit = std::move(unit);
    }
    return true;
}

// Input planes come first, then output planes: with no inputs and two outputs, the outputs are
// planes 0 and 1. It has to run after each setSize(), which may move the storage.
void iOSAudioDSDIODevice::pointChannelsAtScratch()
{
    std::fill(std::begin(inputChannelPointers), std::end(inputChannelPointers), nullptr);
    std::fill(std::begin(outputChannelPointers), std::end(outputChannelPointers), nullptr);
    for (int i = 0; i < numInputChannels; ++i)
        inputChannelPointers[i] = scratch.getWritePointer(i);
    for (int j = 0; j < numOutputChannels; ++j)
        outputChannelPointers[j] = scratch.getWritePointer(numInputChannels + j);
}

audiounit::OSStatus iOSAudioDSDIODevice::renderCallback(void* context, audiounit::AudioUnitRenderActionFlags* flags,
                                                        const audiounit::AudioTimeStamp*, uint32_t, uint32_t numFrames,
                                                        audiounit::AudioBufferList* data)
{
    // The unit lets the card play out a stream that ends in silence before it stops: it must know which it is.
    if (static_cast<iOSAudioDSDIODevice*>(context)->render(numFrames, data) && flags != nullptr)
        *flags |= audiounit::kAudioUnitRenderAction_OutputIsSilence;
    return audiounit::noErr;
}

// Renders one block and returns whether it is silence.
bool iOSAudioDSDIODevice::render(uint32_t numFrames, audiounit::AudioBufferList* data)
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    float* out = static_cast<float*>(data->mBuffers[0].mData);
    const size_t outBytes = static_cast<size_t>(numFrames) * 8;
    const int channels = numInputChannels + numOutputChannels;
    // No client, or (never with our unit) a block larger than the planes: silence rather than an allocation. In
    // 1-bit mode that is DSD silence under the running markers: a block of zero words would break the DoP stream,
    // and the converter would drop out of DSD with a click (the unit runs on between a client's stop and its own).
    if (callback == nullptr || (channels >= 1 && static_cast<int>(numFrames) > scratch.getNumSamples())) {
        if (dsdMode && numOutputChannels >= 1) {
            std::atomic<uint32_t>& markers = numOutputChannels >= 2 ? stereoMarkerCounter : monoMarkerCounter;
            uint32_t counter = markers.load(std::memory_order_relaxed);
            for (uint32_t i = 0; i < numFrames; ++i) {
                // Both channels of a frame carry the same marker, and the next frame takes the
                // other one.
                out[2 * i] = out[2 * i + 1] = dopSample(kDopMarkers[counter & 1], kDsdSilence, kDsdSilence);
                ++counter;
            }
            // Stored back so that the client's next block goes on with the right marker.
            markers.store(counter, std::memory_order_relaxed);
        } else {
            std::memset(out, 0, outBytes);
        }
        return true;
    }
    // No input is captured here, so a client with input channels gets zeros.
    for (int i = 0; i < numInputChannels; ++i)
        std::memset(inputChannelPointers[i], 0, numFrames * sizeof(float));

    // The client counts one-bit samples in DSD mode: 4096 frames ask it for 65536.
    const int numSamples = dsdMode ? static_cast<int>(numFrames) * 16 : static_cast<int>(numFrames);
    callback->audioDeviceIOCallback(const_cast<const float**>(inputChannelPointers), numInputChannels,
                                    outputChannelPointers, numOutputChannels, numSamples);
    // 16 bits per frame are 2 bytes, so 4096 frames take 8192 bytes from each plane.
    const size_t dsdBytes = static_cast<size_t>(numFrames) * 2;
    bool silent = true;
    // DSD is judged on the client's bytes, because the packed words carry markers and would not
    // look silent. PCM is judged further down, on the finished output. The loop ends at the first
    // channel that is not silent.
    if (dsdMode)
        for (int ch = 0; ch < numOutputChannels && silent; ++ch)
            silent = isDsdSilence(reinterpret_cast<const uint8_t*>(outputChannelPointers[ch]), dsdBytes);

    if (numOutputChannels >= 2) {
        if (dsdMode) {
            const uint8_t* left = reinterpret_cast<const uint8_t*>(outputChannelPointers[0]);
            const uint8_t* right = reinterpret_cast<const uint8_t*>(outputChannelPointers[1]);
            uint32_t counter = stereoMarkerCounter.load(std::memory_order_relaxed);
            for (uint32_t i = 0; i < numFrames; ++i) {
                const uint8_t marker = kDopMarkers[counter & 1];
                ++counter;
                // Frame i takes bytes 2i and 2i + 1 of each plane, the earlier one in the higher
                // place; frame 3 takes bytes 6 and 7.
                out[2 * i] = dopSample(marker, left[2 * i], left[2 * i + 1]);
                out[2 * i + 1] = dopSample(marker, right[2 * i], right[2 * i + 1]);
            }
            stereoMarkerCounter.store(counter, std::memory_order_relaxed);
        } else {
            const float* left = outputChannelPointers[0];
            const float* right = outputChannelPointers[1];
            for (uint32_t i = 0; i < numFrames; ++i) {
                out[2 * i] = left[i];
                out[2 * i + 1] = right[i];
            }
            silent = isPcmSilence(out, static_cast<size_t>(numFrames) * 2);
        }
    } else if (numOutputChannels == 1) {
        if (dsdMode) {
            const uint8_t* mono = reinterpret_cast<const uint8_t*>(outputChannelPointers[0]);
            uint32_t counter = monoMarkerCounter.load(std::memory_order_relaxed);
            for (uint32_t i = 0; i < numFrames; ++i) {
                const uint8_t marker = kDopMarkers[counter & 1];
                ++counter;
                // The single channel goes to both sides under the same marker. Mono keeps its own
                // counter, apart from the stereo one.
                out[2 * i] = out[2 * i + 1] = dopSample(marker, mono[2 * i], mono[2 * i + 1]);
            }
            monoMarkerCounter.store(counter, std::memory_order_relaxed);
        } else {
            const float* mono = outputChannelPointers[0];
            for (uint32_t i = 0; i < numFrames; ++i)
                out[2 * i] = out[2 * i + 1] = mono[i];
            silent = isPcmSilence(out, static_cast<size_t>(numFrames) * 2);
        }
    } else {
        // Without output channels silent is still true from its start value, which fits the zeros
        // written here.
        std::memset(out, 0, outBytes);
    }
    return silent;
}

} // namespace juce

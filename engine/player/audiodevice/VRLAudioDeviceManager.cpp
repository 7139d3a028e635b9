/*
 * Keeps one output device open with the rate, buffer size and channel pair that the settings and
 * the current route ask for. The setters, the restart, the route resume and the restore work out
 * their values and hand them to openDevice(), which snaps them to what the device offers, opens it
 * and attaches this object as its client. A failed open goes through failOpen(), which may go back
 * to the previous values once. restoreFromSettings() has to run before the setters, the restart or
 * the resume open anything. Blocks then go from the device to the processor, but only after
 * startOutput() has set the unit running.
 */
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"

#include "engine/player/audiodevice/DeviceModel.h"

#include "platform/session/AudioSession.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{

constexpr double kDefaultRate = 44100.0;
// Also serves as the mode mark: audioDeviceIOCallback() takes a silenceValue equal to this as
// 1-bit mode.
constexpr uint8_t kDsdSilence = 0x96;

// The store and the reporter live outside the instance, so deleteInstance() leaves them installed
// for the next one.
VRLAudioDeviceManager* instance = nullptr;
VRLAudioDeviceSettingsStore* settingsStore = nullptr;
VRLAudioDeviceManager::OpenFailureReporter openFailureReporter;

// Generation 0, an unrecognised model, passes both tests and gets the full list, like generation
// 6. Generation 2 stops at 2822400 and generation 5 at 5644800.
std::vector<double> allowedRatesFor(int generation)
{
    std::vector<double> rates{44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 2822400.0};
    if (generation >= 1 && generation <= 3)
        return rates;
    rates.push_back(5644800.0);
    if (generation == 4 || generation == 5)
        return rates;
    rates.push_back(11289600.0);
    return rates;
}

// The lowest whole rate that passes is 2822400; 192000 does not. The DSD rates used here are below
// 2^24, so a float song rate holds them exactly.
bool isDsdRate(double rate)
{
    return static_cast<int64_t>(rate) > 2822399;
}

} // namespace

VRLAudioDeviceManager* VRLAudioDeviceManager::getInstance()
{
    if (instance == nullptr)
        instance = new VRLAudioDeviceManager();
    return instance;
}

void VRLAudioDeviceManager::deleteInstance()
{
    delete instance;
    instance = nullptr;
}

// The allowed rates are fixed here for the life of the instance. No device is created until
// openDevice().
VRLAudioDeviceManager::VRLAudioDeviceManager()
    : deviceType(juce::createAudioIODeviceType_iOSAudioDSD()), allowedSampleRates(allowedRatesFor(deviceGeneration()))
{
}

VRLAudioDeviceManager::~VRLAudioDeviceManager()
{
    // Stopping the device calls back into this object and its listeners, so it has to happen while
    // the members still exist.
    closeDevice();
    deviceType.reset();
}

void VRLAudioDeviceManager::setProcessor(VRLAudioDeviceManagerProcessor* newProcessor)
{
    // Waits for a block in progress. Once setProcessor(nullptr) returns on another thread, the old
    // processor is out of process() and gets no further call.
    std::lock_guard<std::recursive_mutex> lock(callbackLock);
    processor = newProcessor;
}

// The list is also walked by the start and stop notifications, which may run on another thread than the one
// that registers: both sides take the device lock.
void VRLAudioDeviceManager::addListener(VRLAudioDeviceManagerListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    CSXBListenerOwner::addListener(listener);
}

void VRLAudioDeviceManager::removeListener(VRLAudioDeviceManagerListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    CSXBListenerOwner::removeListener(listener);
}

juce::iOSAudioDSDIODevice* VRLAudioDeviceManager::getCurrentDevice()
{
    // The lock covers the read only. The pointer is good until closeDevice() destroys the device,
    // which a failed reopen does too.
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    return device.get();
}

bool VRLAudioDeviceManager::isDeviceStarted()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    return started;
}

std::vector<double> VRLAudioDeviceManager::getUsableSampleRates()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    return usableSampleRates;
}

std::vector<std::string> VRLAudioDeviceManager::getOutputPairNames()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    return outputPairNames;
}

std::vector<int> VRLAudioDeviceManager::getBufferSizes()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    return bufferSizes;
}

int VRLAudioDeviceManager::getOutputPair()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    return outputPair;
}

// Reopens the existing device in place, or creates one first. A sampleRate of 0 or less means the
// device's current rate; retry allows one fall back to the previous values and has an effect only
// when a device was already open.
std::string VRLAudioDeviceManager::openDevice(int pair, int requestedBufferSize, bool retry, double sampleRate)
{
    if (deviceType == nullptr)
        return {};
    std::lock_guard<std::recursive_mutex> lock(deviceLock);

    const bool hadDevice = device != nullptr;
    int previousPair = 0;
    int previousBuffer = requestedBufferSize;
    double previousRate = kDefaultRate;
    if (hadDevice) {
        // Read before anything changes: the device derives its rate and size from the audio
        // session, which open() sets anew, and failOpen() needs the old values.
        previousRate = device->getCurrentSampleRate();
        previousPair = outputPair;
        previousBuffer = device->getCurrentBufferSizeSamples();
        // Stopping the device cuts what it plays where it stands: the listeners fade it out first.
        juce::AudioIODevice* current = device.get();
        callListeners([current](VRLAudioDeviceManagerListener* listener) { listener->deviceWillReopen(current); });
        started = false;
        // Besides telling the listeners, this detaches the callback. Without it the start() at the
        // end would see the same callback and return without announcing the new start.
        device->stop();
    } else {
        std::unique_ptr<juce::AudioIODevice> created(deviceType->createDevice());
        auto* dsdDevice = dynamic_cast<juce::iOSAudioDSDIODevice*>(created.get());
        if (dsdDevice == nullptr)
            return failOpen("Cannot open device", false, retry, previousPair, previousBuffer, previousRate);
        // Ownership moves only after the cast has succeeded; until then a device of another type
        // is destroyed by its unique_ptr.
        created.release();
        device.reset(dsdDevice);
        const std::vector<double> rates = device->getAvailableSampleRates();
        if (rates.empty())
            return failOpen("Device cannot be running.", false, retry, previousPair, previousBuffer, previousRate);
        usableSampleRates.clear();
        // Exact comparison works since both lists hold the same literals. If the device offers all
        // nine rates, generation 2 keeps seven and loses 5644800 and 11289600. The list is built
        // once per created device, and a reopen uses it again.
        for (double rate : rates) {
            if (std::find(allowedSampleRates.begin(), allowedSampleRates.end(), rate) != allowedSampleRates.end())
                usableSampleRates.push_back(rate);
        }
        bufferSizes = device->getAvailableBufferSizes();
    }

    double rate = sampleRate > 0.0 ? sampleRate : device->getCurrentSampleRate();
    // Written as a negation so that a NaN rate also falls back to the default.
    if (!(rate > 0.0))
        rate = kDefaultRate;
    if (!usableSampleRates.empty()) {
        // Takes the first usable rate at or above the wanted one, else the last, which relies on
        // the device listing its rates in ascending order. 50000 becomes 88200; 5644800 on
        // generation 2 becomes 2822400, or 192000 when the device offers no DSD rates.
        auto atLeast = std::find_if(usableSampleRates.begin(), usableSampleRates.end(),
                                    [rate](double usable) { return usable >= rate; });
        rate = atLeast != usableSampleRates.end() ? *atLeast : usableSampleRates.back();
    }

    const std::vector<std::string> names = device->getOutputChannelNames();
    // The names "Left" and "Right" make one pair, so a pair of 3 taken from the settings opens as
    // pair 0.
    const int pairCount = static_cast<int>(names.size() / 2);
    if (pair < 0 || pair >= pairCount)
        pair = 0;

    // The size is taken from the sizes of the mode the device opens in, not of the mode it leaves: leaving DSD
    // over PCM (whose single size is far above every PCM one) must give back the user's own size, not the largest.
    const std::vector<int> sizes = juce::iOSAudioDSDIODevice::getBufferSizesForRate(rate);
    int frames = requestedBufferSize;
    if (!sizes.empty()) {
        // For PCM a request of 300 opens with 512, 0 with 256 and 10000 with 4096. A DSD rate has
        // the single size 65536, whatever was asked.
        auto atLeast = std::find_if(sizes.begin(), sizes.end(),
                                    [requestedBufferSize](int size) { return size >= requestedBufferSize; });
        frames = atLeast != sizes.end() ? *atLeast : sizes.back();
    }

    juce::BigInteger outputs;
    // Pair p covers channels 2p and 2p + 1, so pair 0 sets bits 0 and 1.
    outputs.setBit(2 * pair);
    outputs.setBit(2 * pair + 1);
    const std::string error = device->open(juce::BigInteger(), outputs, rate, frames);
    if (!error.empty())
        return failOpen(error, hadDevice, retry, previousPair, previousBuffer, previousRate);

    // Taken over only once the open has succeeded, so that outputPair names a pair that really
    // opened.
    outputPair = pair;
    outputPairNames.clear();
    for (int k = 0; k < pairCount; ++k)
        outputPairNames.push_back(names[static_cast<size_t>(2 * k)] + "/" + names[static_cast<size_t>(2 * k + 1)]);
    // Read again because the sizes depend on the mode, which this open may have changed.
    bufferSizes = device->getAvailableBufferSizes();
    // Has to be set before start() attaches the callback, as the render path reads it without the
    // device lock.
    silenceValue = device->getCurrentBitDepth() == 1 ? kDsdSilence : 0;
    openFailureReported = false;
    // Calls audioDeviceAboutToStart() on this thread, which takes the device lock again; that is
    // why the lock is recursive. It attaches the callback but does not run the output unit.
    device->start(this);
    return {};
}

// The close makes the retry create a fresh device, and retry is then false, so the recursion is
// one level deep. If 96000 fails while 44100 was open, the device is opened again at 44100. An
// empty result then means that the previous values are back, not that the wanted ones hold.
std::string VRLAudioDeviceManager::failOpen(const std::string& error, bool hadDevice, bool retry, int previousPair,
                                            int previousBuffer, double previousRate)
{
    closeDevice();
    if (hadDevice && retry)
        return openDevice(previousPair, previousBuffer, false, previousRate);
    // Said once per failure: a restore and the plays after it that meet the same closed device repeat nothing.
    if (!openFailureReported && openFailureReporter) {
        // Set before the call, so that an open which fails inside the reporter is not reported
        // again.
        openFailureReported = true;
        openFailureReporter(getCurrentOutputPortName().value_or(std::string()), error);
    }
    return error;
}

std::string VRLAudioDeviceManager::closeDevice()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    if (device == nullptr)
        return {};
    // Cleared before stop(), so listeners that hear deviceStopped() already find isDeviceStarted()
    // false.
    started = false;
    device->stop();
    // These lists describe the device that goes away. outputPair and bufferSize stay, so that a
    // later open can ask for them again.
    usableSampleRates.clear();
    outputPairNames.clear();
    bufferSizes.clear();
    device.reset();
    return {};
}

std::string VRLAudioDeviceManager::suspendDevice()
{
    return closeDevice();
}

std::string VRLAudioDeviceManager::resumeDevice()
{
    return {};
}

std::string VRLAudioDeviceManager::restartDevice(bool atDefaultRate)
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    if (device == nullptr)
        return "Cannot Restart";
    const double rate = atDefaultRate ? 0.0 : device->getCurrentSampleRate();
    // Before restoreFromSettings() has run, the buffer size and the port rates are not the user's,
    // so nothing is opened with them.
    if (!settingsLoaded)
        return {};
    return openDevice(outputPair, bufferSize, true, rate);
}

// Picks the rate for the port that the route now leads to: 44100 when synchronize is set or the
// port has no stored rate, else the stored one. A stored 0 means the rate the session runs at.
std::string VRLAudioDeviceManager::resumeForCurrentRoute(bool synchronize, float songRate)
{
    double rate = kDefaultRate;
    if (!synchronize) {
        const std::optional<std::string> port = getCurrentOutputPortName();
        auto found = port ? portSampleRates.find(*port) : portSampleRates.end();
        if (found != portSampleRates.end())
            rate = found->second != 0 ? static_cast<double>(found->second)
                                      : session::AudioSession::sharedInstance().sampleRate();
        // A DSD song brings its own rate only where the port is already set to DSD. A port at
        // 2822400 follows a 5644800 song, while a port at 44100 stays at 44100.
        if (isDsdRate(songRate) && isDsdRate(rate))
            rate = songRate;
    }
    if (!settingsLoaded)
        return {};
    return openDevice(0, bufferSize, true, rate);
}

std::string VRLAudioDeviceManager::setSampleRate(double rate, bool snapToUsable)
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    if (device == nullptr)
        return "No Device";
    // Unlike openDevice(), this turns an unlisted rate into the highest usable one: with PCM rates
    // only, 50000 becomes 192000.
    if (snapToUsable && !usableSampleRates.empty() &&
        std::find(usableSampleRates.begin(), usableSampleRates.end(), rate) == usableSampleRates.end())
        rate = usableSampleRates.back();
    // The port's rate is kept in memory, and written with the next save of the settings.
    if (const std::optional<std::string> port = getCurrentOutputPortName()) {
        portSampleRates[*port] = static_cast<unsigned>(rate);
        saveToSettings();
    }
    // The port's rate is remembered above even if the device already runs at it, or if the
    // settings are not loaded yet.
    if (device->getCurrentSampleRate() == rate || !settingsLoaded)
        return {};
    return openDevice(outputPair, bufferSize, true, rate);
}

std::string VRLAudioDeviceManager::setOutputPair(int pair)
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    if (device == nullptr)
        return "No Device";
    if (pair == outputPair || !settingsLoaded)
        return {};
    // Passes the device's current rate, so that a change of pair leaves the rate alone.
    std::string result = openDevice(pair, bufferSize, true, device->getCurrentSampleRate());
    // Told after the open, since outputPair changes only there; a store that saves at once gets
    // the new pair.
    tellSettingsChanged();
    return result;
}

std::string VRLAudioDeviceManager::setBufferSize(int frames)
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    const bool changed = frames != bufferSize;
    // Keeps the size as asked, even without a device. The device may open with another: 300 stays
    // 300 here while it runs with 512.
    bufferSize = frames;
    if (changed)
        tellSettingsChanged();
    if (device == nullptr)
        return "No Device";
    if (device->getCurrentBufferSizeSamples() == frames || !settingsLoaded)
        return {};
    return openDevice(outputPair, frames, true, device->getCurrentSampleRate());
}

void VRLAudioDeviceManager::tellSettingsChanged()
{
    if (settingsStore != nullptr)
        settingsStore->deviceSettingsDidChange();
}

void VRLAudioDeviceManager::setSettingsStore(VRLAudioDeviceSettingsStore* store)
{
    settingsStore = store;
}

void VRLAudioDeviceManager::setOpenFailureReporter(OpenFailureReporter reporter)
{
    openFailureReporter = std::move(reporter);
}

std::string VRLAudioDeviceManager::restoreFromSettings()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    VRLAudioDeviceSettingsStore* settings = settingsStore;
    portSampleRates = settings != nullptr ? settings->getSampleRates() : std::map<std::string, unsigned>();
    const std::string port = getCurrentOutputPortName().value_or(std::string());
    auto found = portSampleRates.find(port);
    // A port without an entry gets 44100. A stored 0 is passed on and makes openDevice() keep the
    // device's current rate.
    const double rate = found != portSampleRates.end() ? static_cast<double>(found->second) : kDefaultRate;
    const int pair = settings != nullptr ? static_cast<int>(settings->getChannels()) : 0;
    bufferSize = settings != nullptr ? static_cast<int>(settings->getBufferSize()) : 0;
    // Set even without a store, since from here on the setters may open the device.
    settingsLoaded = true;
    // Reopening would interrupt the output, so a device that already matches on all three counts
    // is left as it is.
    if (device != nullptr && device->getCurrentSampleRate() == rate && outputPair == pair &&
        device->getCurrentBufferSizeSamples() == bufferSize)
        return {};
    // The error is not passed on; a failure reaches the program through the open failure reporter.
    openDevice(pair, bufferSize, true, rate);
    return {};
}

std::string VRLAudioDeviceManager::saveToSettings()
{
    VRLAudioDeviceSettingsStore* settings = settingsStore;
    if (settings == nullptr)
        return {};
    settings->setSampleRates(portSampleRates);
    // A negative size would wrap to a huge unsigned value, -1 to 4294967295 with a 32-bit type, so
    // it is stored as 0.
    settings->setBufferSize(static_cast<unsigned>(std::max(0, bufferSize)));
    settings->setChannels(static_cast<unsigned>(std::max(0, outputPair)));
    return {};
}

void VRLAudioDeviceManager::startOutput()
{
    if (juce::iOSAudioDSDIODevice* current = getCurrentDevice())
        current->startOutputUnit();
}

void VRLAudioDeviceManager::stopOutput()
{
    if (juce::iOSAudioDSDIODevice* current = getCurrentDevice())
        current->stopOutputUnit();
}

// Tells whether the unit runs, whereas isDeviceStarted() tells whether this object is attached as
// the device's client. Either can be true without the other.
bool VRLAudioDeviceManager::isOutputRunning()
{
    juce::iOSAudioDSDIODevice* current = getCurrentDevice();
    return current != nullptr && current->isOutputUnitRunning();
}

void VRLAudioDeviceManager::releaseOutput()
{
    if (juce::iOSAudioDSDIODevice* current = getCurrentDevice())
        current->releaseOutputUnit();
}

bool VRLAudioDeviceManager::acquireOutput()
{
    juce::iOSAudioDSDIODevice* current = getCurrentDevice();
    return current != nullptr && current->acquireOutputUnit();
}

std::optional<std::string> VRLAudioDeviceManager::getCurrentOutputPortName()
{
    const session::AudioSessionRouteDescription route = session::AudioSession::sharedInstance().currentRoute();
    if (route.outputs.empty())
        return std::nullopt;
    return route.outputs.front().portName;
}

void VRLAudioDeviceManager::audioDeviceIOCallback(const float** inputs, int numInputs, float** outputs, int numOutputs,
                                                  int numSamples)
{
    // Held for the whole block, which is what makes setProcessor() wait.
    std::lock_guard<std::recursive_mutex> lock(callbackLock);
    if (processor != nullptr) {
        processor->process(inputs, numInputs, outputs, numOutputs, numSamples);
        return;
    }
    // In 1-bit mode a plane holds numSamples / 8 DSD bytes; in PCM mode numSamples floats.
    const size_t bytes = silenceValue == kDsdSilence ? static_cast<size_t>(numSamples / 8)
                                                     : static_cast<size_t>(numSamples) * sizeof(float);
    // 65536 one-bit samples fill 8192 bytes per plane, 512 PCM samples fill 2048. For PCM the fill
    // byte is 0, which reads back as 0.0f.
    for (int ch = 0; ch < numOutputs; ++ch) {
        if (outputs[ch] != nullptr)
            std::memset(outputs[ch], silenceValue, bytes);
    }
}

void VRLAudioDeviceManager::audioDeviceAboutToStart(juce::AudioIODevice*)
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    // Set before the listeners are called, so they see a started device. The device attaches the
    // callback only after this returns, so they can prepare ahead of the first block.
    started = true;
    if (device == nullptr)
        return;
    juce::AudioIODevice* current = device.get();
    callListeners([current](VRLAudioDeviceManagerListener* listener) { listener->deviceAboutToStart(current); });
}

// The device has already detached the callback under its own lock when it calls this, so no block
// is being rendered for this client any more.
void VRLAudioDeviceManager::audioDeviceStopped()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock);
    callListeners([](VRLAudioDeviceManagerListener* listener) { listener->deviceStopped(); });
}

#pragma once
// The one owner of the output device. It opens, reopens and closes the device with the sample rate, buffer size
// and output channel pair wanted, remembers a sample rate per output port (a USB DAC and the built-in output keep
// separate rates), saves and restores those choices through the settings controller, and forwards the device's
// render callback to one processor. Listeners learn when a device starts and stops.
//
// Locks: the device lock (recursive) guards open, close, the start and stop notifications and the listener
// list; the callback lock (recursive) guards the processor and every render callback. The render path takes the
// device's own lock, then the callback lock, never the device lock. Listener notifications run with the device
// lock held, on the thread that opens or closes.
#include "engine/player/audiodevice/AudioIODeviceCallback.h"
#include "engine/player/audiodevice/CSXBListenerOwner.h"
#include "engine/player/audiodevice/iOSAudioDSDIODevice.h"
#include "engine/player/audiodevice/iOSAudioDSDIODeviceType.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class VRLAudioDeviceManagerProcessor
{
public:
    virtual ~VRLAudioDeviceManagerProcessor() = default;
    /// Renders one block on the render thread (arguments as the device gives them).
    virtual void process(const float** inputs, int numInputs, float** outputs, int numOutputs, int numSamples) = 0;
};

class VRLAudioDeviceManagerListener
{
public:
    virtual ~VRLAudioDeviceManagerListener() = default;
    virtual void deviceAboutToStart(juce::AudioIODevice* device) = 0;
    virtual void deviceStopped() = 0;
    /// The open device is about to be stopped and opened anew (another rate, buffer size or output pair) while
    /// its output may still run: what plays can fade out now, before the device is stopped. Called on the thread
    /// that reopens, with the device lock held.
    virtual void deviceWillReopen(juce::AudioIODevice* device) { (void)device; }
};

/// Where the manager keeps the user's device choices: a rate per output port, the output channel pair and the
/// buffer size. The settings controller above implements it and installs itself; null keeps nothing.
class VRLAudioDeviceSettingsStore
{
public:
    virtual ~VRLAudioDeviceSettingsStore() = default;
    virtual std::map<std::string, unsigned> getSampleRates() const = 0;
    virtual void setSampleRates(const std::map<std::string, unsigned>& rates) = 0;
    virtual unsigned getChannels() const = 0;
    virtual void setChannels(unsigned pair) = 0;
    virtual unsigned getBufferSize() const = 0;
    virtual void setBufferSize(unsigned frames) = 0;
    /// The manager took a new choice of the user (buffer size, output pair): the store may write the choices soon
    /// (saveToSettings hands them over). A port's rate is not told: whoever sets it knows whether the user chose it
    /// or it follows a song. Main thread.
    virtual void deviceSettingsDidChange() {}
};

class VRLAudioDeviceManager : public juce::AudioIODeviceCallback,
                              public CSXBListenerOwner<VRLAudioDeviceManagerListener, juce::DummyCriticalSection>
{
public:
    /// The instance, created on first call (first called on the main thread).
    static VRLAudioDeviceManager* getInstance();
    /// Destroys the instance (closes the device) and forgets it.
    static void deleteInstance();
    /// The store that restoreFromSettings reads and saveToSettings writes (null: none); main thread.
    static void setSettingsStore(VRLAudioDeviceSettingsStore* store);
    /// Told when an open leaves no device (a retry with the previous settings that opens is no failure), once
    /// until a device opens again: the port name of the route, and the error. The manager writes nothing itself;
    /// a program that has no message of its own for the failure says it here. Null: nobody is told; main thread.
    using OpenFailureReporter = std::function<void(const std::string& port, const std::string& error)>;
    static void setOpenFailureReporter(OpenFailureReporter reporter);

    ~VRLAudioDeviceManager() override;

    /// Replaces the processor (null allowed), under the callback lock.
    void setProcessor(VRLAudioDeviceManagerProcessor* newProcessor);
    void addListener(VRLAudioDeviceManagerListener* listener);
    void removeListener(VRLAudioDeviceManagerListener* listener);

    /// The open device, or null.
    juce::iOSAudioDSDIODevice* getCurrentDevice();
    bool isDeviceStarted();
    /// The device's rates that the device generation allows, in the device's order.
    std::vector<double> getUsableSampleRates();
    /// Per output channel pair, the names of its two channels joined by "/".
    std::vector<std::string> getOutputPairNames();
    std::vector<int> getBufferSizes();
    int getOutputPair();
    /// The rates this device generation allows at all.
    std::vector<double> getAllowedSampleRates() const { return allowedSampleRates; }

    // Device control: each returns an empty text on success or when nothing had to be done, else the error.
    std::string openDevice(int outputPair, int bufferSize, bool retry, double sampleRate);
    std::string closeDevice();
    std::string suspendDevice();
    std::string resumeDevice();
    std::string restartDevice(bool atDefaultRate);
    std::string resumeForCurrentRoute(bool synchronize, float songRate);
    std::string setSampleRate(double rate, bool snapToUsable);
    std::string setOutputPair(int pair);
    std::string setBufferSize(int frames);
    std::string restoreFromSettings();
    std::string saveToSettings();

    void startOutput();
    void stopOutput();
    bool isOutputRunning();
    /// Stops the output and lets the device's PCM go while nothing plays; the device stays open as it is.
    void releaseOutput();
    /// Takes the device's PCM again after releaseOutput() (nothing to do otherwise); false when there is no
    /// device or its PCM cannot be had.
    bool acquireOutput();

    /// The port name of the first output of the audio session's current route, or nothing.
    std::optional<std::string> getCurrentOutputPortName();

    // juce::AudioIODeviceCallback
    void audioDeviceIOCallback(const float** inputs, int numInputs, float** outputs, int numOutputs,
                               int numSamples) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    VRLAudioDeviceManager();
    VRLAudioDeviceManager(const VRLAudioDeviceManager&) = delete;
    VRLAudioDeviceManager& operator=(const VRLAudioDeviceManager&) = delete;

    /// Tells the settings store that a choice of the user changed.
    void tellSettingsChanged();
    /// Steps after a failure of openDevice: the close, the one retry, the report when no device is left.
    std::string failOpen(const std::string& error, bool hadDevice, bool retry, int previousPair, int previousBuffer,
                         double previousRate);

    VRLAudioDeviceManagerProcessor* processor = nullptr;
    std::unique_ptr<juce::AudioIODeviceType> deviceType;
    std::unique_ptr<juce::iOSAudioDSDIODevice> device;
    int silenceValue = 0;
    bool started = false;
    std::vector<double> usableSampleRates;
    std::vector<std::string> outputPairNames;
    std::vector<int> bufferSizes;
    int outputPair = 0;
    int bufferSize = 0;
    bool settingsLoaded = false;
    /// The failure to open was reported and no device opened since.
    bool openFailureReported = false;
    std::vector<double> allowedSampleRates;
    std::map<std::string, unsigned> portSampleRates;
    std::recursive_mutex deviceLock;
    std::recursive_mutex callbackLock;
};

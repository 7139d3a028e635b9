#pragma once
// A player played through the real output device into ALSA's `file` plugin, as the host will drive it: the
// device's render callback calls the player's render entry; what reached ALSA is read back and, in 1-bit mode,
// unpacked from its DSD-over-PCM words.
#include "engine/player/audiodevice/AudioIODeviceCallback.h"
#include "engine/player/players/CAudioFilePlayerBase.h"
#include "engine/player/transport/CAudioFileTransport.h"

#include "tests/engine/player/audiodevice/DeviceTestSupport.h"
#include "tests/support/DopStream.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace playertest
{

/// Calls the player's render entry for every block, as the host's process does.
class PlayerClient : public juce::AudioIODeviceCallback
{
public:
    explicit PlayerClient(CAudioFileTransport& p) : player(p) {}
    void audioDeviceIOCallback(const float**, int, float** outputs, int numOutputs, int numSamples) override
    {
        if (numOutputs >= 2)
            player.renderOutput(nullptr, outputs, numSamples);
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

private:
    CAudioFileTransport& player;
};

/// Plays the input through the output device opened at `rate` (a DSD rate opens it in 1-bit mode) until the
/// player stops by itself, then stops and closes the device and detaches the input. False on a failure.
inline bool playThroughDevice(CAudioFilePlayerBase& player, CAudioPlayerInput* input, double rate,
                              const std::function<bool()>& stopped)
{
    player.setOutputSampleRate(static_cast<float>(rate));
    player.attachInput(input);
    PlayerClient client(player);
    juce::iOSAudioDSDIODevice device;
    if (!device.open({}, devicetest::channels({0, 1}), rate, 512).empty())
        return false;
    device.start(&client);
    player.play();
    device.startOutputUnit();
    const bool ended = devicetest::waitFor(stopped, 20.0);
    device.stopOutputUnit();
    device.stop();
    device.close();
    player.detachInput();
    return ended;
}

using testsupport::DopStream;
using testsupport::unpackDop;

} // namespace playertest

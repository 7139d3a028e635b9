#pragma once
// A player played through the real output device into ALSA's `file` plugin, as the host will drive it: the
// device's render callback calls the player's render entry; what reached ALSA is read back and, in 1-bit mode,
// unpacked from its DSD-over-PCM words.
#include "audiodevice/AudioIODeviceCallback.h"
#include "players/CAudioFilePlayerBase.h"
#include "transport/CAudioFileTransport.h"

#include "engine/player/audiodevice/DeviceTestSupport.h"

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

/// The DSD bytes of both channels carried by captured DoP frames (stereo, 32-bit little-endian words: zero,
/// later byte, earlier byte, marker), and whether every marker was 0x05 or 0xFA, alternating.
struct DopStream {
    std::vector<uint8_t> ch[2];
    bool markersAlternate = true;
    uint64_t frames = 0;
};

inline DopStream unpackDop(const std::vector<uint8_t>& bytes)
{
    DopStream s;
    s.frames = bytes.size() / 8;
    uint8_t previous = 0;
    for (uint64_t k = 0; k < s.frames; ++k) {
        const uint8_t* frame = bytes.data() + 8 * k;
        const uint8_t marker = frame[3];
        if ((marker != 0x05 && marker != 0xFA) || frame[7] != marker || (k > 0 && marker == previous))
            s.markersAlternate = false;
        previous = marker;
        for (int ch = 0; ch < 2; ++ch) {
            s.ch[ch].push_back(frame[4 * ch + 2]);
            s.ch[ch].push_back(frame[4 * ch + 1]);
        }
    }
    return s;
}

} // namespace playertest

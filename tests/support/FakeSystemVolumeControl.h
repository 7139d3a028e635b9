#pragma once
// A system volume for tests of the screens: no sound card, the level kept in memory. Tests imitate another
// program's change (changeFromOutside) and a vanished mixer (removeSystemVolume); listeners hear of both on
// the main queue, as from the real mixer.
#include "platform/mediaplayer/SystemVolumeControl.h"

#include <atomic>
#include <string>

namespace testsupport
{

class FakeSystemVolumeControl : public SystemVolumeControl
{
public:
    explicit FakeSystemVolumeControl(bool hasVolume = true, float level = 0.5f, std::string outputDevice = {});

    bool hasSystemVolume() const override;
    float volume() const override;
    bool setVolume(float level) override;

    /// Another program sets the level (clamped to 0..1); listeners are told on the main queue.
    void changeFromOutside(float level);
    /// The mixer goes away; listeners are told on the main queue.
    void removeSystemVolume();

    /// How often the program set the level, and the device the control was made for.
    int setVolumeCount() const { return setCount.load(); }
    const std::string& outputDevice() const { return device; }

private:
    std::atomic<bool> available;
    std::atomic<float> level;
    std::atomic<int> setCount{0};
    std::string device;
};

} // namespace testsupport

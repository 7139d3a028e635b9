#include "platform/session/SoundCardMonitor.h"

#include "platform/session/AudioSession.h"

#include <gtest/gtest.h>

using session::SoundCardEvent;
using session::SoundCardMonitor;

namespace
{

// Properties of the udev events that a USB DAC produced when it was plugged in and pulled out, as udevadm monitor
// --property printed them (the sequence numbers and timestamps left out).
const SoundCardMonitor::Properties usbCardAdded = {
    {"ACTION", "add"},
    {"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card1"},
    {"SUBSYSTEM", "sound"},
};
const SoundCardMonitor::Properties usbControlAdded = {
    {"ACTION", "add"},      {"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card1/controlC1"},
    {"SUBSYSTEM", "sound"}, {"DEVNAME", "/dev/snd/controlC1"},
    {"MAJOR", "116"},       {"MINOR", "11"},
};
const SoundCardMonitor::Properties usbCardInitialized = {
    {"ACTION", "change"},   {"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card1"},
    {"SUBSYSTEM", "sound"}, {"SOUND_INITIALIZED", "1"},
    {"ID_BUS", "usb"},      {"ID_VENDOR", "Topping"},
    {"ID_MODEL", "D10s"},   {"ID_PATH", "pci-0000:00:14.0-usb-0:2:1.0"},
};
const SoundCardMonitor::Properties usbPcmRemoved = {
    {"ACTION", "remove"},
    {"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card1/pcmC1D0p"},
    {"SUBSYSTEM", "sound"},
    {"DEVNAME", "/dev/snd/pcmC1D0p"},
};
const SoundCardMonitor::Properties usbCardRemoved = {
    {"ACTION", "remove"},
    {"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card1"},
    {"SUBSYSTEM", "sound"},
};
const SoundCardMonitor::Properties pciCardInitialized = {
    {"ACTION", "change"},
    {"DEVPATH", "/devices/pci0000:00/0000:00:1f.3/sound/card0"},
    {"SUBSYSTEM", "sound"},
    {"SOUND_INITIALIZED", "1"},
    {"ID_PATH", "pci-0000:00:1f.3"},
};

} // namespace

TEST(SoundCardMonitor, AUsbCardCountsOnceUdevHasSetItUp)
{
    EXPECT_FALSE(SoundCardMonitor::eventFromProperties(usbCardAdded).has_value());
    EXPECT_FALSE(SoundCardMonitor::eventFromProperties(usbControlAdded).has_value());
    const auto added = SoundCardMonitor::eventFromProperties(usbCardInitialized);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->kind, SoundCardEvent::Kind::Added);
    EXPECT_EQ(added->card, 1);
    EXPECT_TRUE(added->usb);
    EXPECT_EQ(SoundCardMonitor::routeChangeReason(*added, false),
              session::AVAudioSessionRouteChangeReasonNewDeviceAvailable);
}

TEST(SoundCardMonitor, RemovingTheCardOfTheRouteIsOldDeviceUnavailable)
{
    EXPECT_FALSE(SoundCardMonitor::eventFromProperties(usbPcmRemoved).has_value());
    const auto removed = SoundCardMonitor::eventFromProperties(usbCardRemoved);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->kind, SoundCardEvent::Kind::Removed);
    EXPECT_EQ(removed->card, 1);
    EXPECT_TRUE(removed->usb);
    EXPECT_EQ(SoundCardMonitor::routeChangeReason(*removed, true),
              session::AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
    // Another card went and the route stayed: nothing to post.
    EXPECT_FALSE(SoundCardMonitor::routeChangeReason(*removed, false).has_value());
}

TEST(SoundCardMonitor, OtherDevicesAndSubsystemsAreIgnored)
{
    const auto pci = SoundCardMonitor::eventFromProperties(pciCardInitialized);
    ASSERT_TRUE(pci.has_value());
    EXPECT_FALSE(pci->usb);
    EXPECT_EQ(pci->card, 0);
    auto other = usbCardInitialized;
    other["SUBSYSTEM"] = "usb";
    EXPECT_FALSE(SoundCardMonitor::eventFromProperties(other).has_value());
    for (const char* path : {"/devices/virtual/sound/timer", "/devices/x/sound/cardX", "/devices/x/sound/card",
                             "/devices/x/sound/card99999999999"}) {
        auto odd = usbCardRemoved;
        odd["DEVPATH"] = path;
        EXPECT_FALSE(SoundCardMonitor::eventFromProperties(odd).has_value()) << path;
    }
    EXPECT_FALSE(SoundCardMonitor::eventFromProperties({}).has_value());
}

TEST(SoundCardMonitorThreads, StartsAndStopsCleanly)
{
    int events = 0;
    SoundCardMonitor monitor([&](const SoundCardEvent&) { ++events; });
    // Without a udev daemon there is nothing to watch; either way stopping joins the thread.
    const bool started = monitor.start();
    EXPECT_EQ(monitor.isRunning(), started);
    EXPECT_EQ(monitor.start(), started);
    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
    monitor.stop();
    EXPECT_EQ(events, 0);
}

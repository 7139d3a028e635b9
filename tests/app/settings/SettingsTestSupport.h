#pragma once
// The settings screens with the real host: a window whose root is a navigation controller holding the audio
// settings screen, the host on a device of a chosen kind (the paced null sink, or an in-process test device with a
// given rate list), helpers that tap rows and wait for the navigation to settle.
#include "app/settings/VRLAudioSettingsValueSelectViewController.h"
#include "app/settings/VRLAudioSettingsViewController.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

#include "tests/app/host/HostTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace settingstest
{

using hosttest::pump;
using hosttest::pumpUntil;

/// The devices the screens are tried on.
enum class DeviceKind {
    NullSink,   ///< ALSA's null PCM, paced by the output unit
    DsdDac,     ///< a test device taking 44.1, 88.2 and 176.4 kHz (so DSD over PCM at 2.8 MHz)
    SingleRate, ///< a test device taking 48 kHz only
};

inline const char* deviceKindName(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::NullSink:
        return "NullSink";
    case DeviceKind::DsdDac:
        return "DsdDac";
    case DeviceKind::SingleRate:
        return "SingleRate";
    }
    return "?";
}

class SettingsSuite : public hosttest::HostSuite<SettingsSuite>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        hosttest::writeToneWav(documents / "Settings/1.wav", 16, 44100.0, 2.0, 440.0);
    }

protected:
    void SetUp() override
    {
        HostSuite::SetUp();
        UIApplication::sharedApplication().resetForTesting();
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        navigation.reset();
        screen.reset();
        window.reset();
        pump(0.02);
        UIApplication::sharedApplication().resetForTesting();
    }

    /// Routes the session to the device kind and starts the host on it.
    void startHost(DeviceKind kind)
    {
        switch (kind) {
        case DeviceKind::NullSink:
            session::AudioSession::sharedInstance().setAlsaConfiguration("");
            session::AudioSession::sharedInstance().setOutputDeviceName("null");
            break;
        case DeviceKind::DsdDac:
            pcm = rig.route.testPcm("Test DAC");
            pcm->rates = {44100, 88200, 176400};
            break;
        case DeviceKind::SingleRate:
            pcm = rig.route.testPcm("Test DAC");
            pcm->rates = {48000};
            break;
        }
        host = &rig.up();
    }

    /// The settings screen as the root of a navigation controller in the window.
    void showScreen()
    {
        screen = std::make_shared<VRLAudioSettingsViewController>();
        navigation = UINavigationController::initWithRootViewController(screen);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        ASSERT_EQ(screen->appearance(), UIViewController::Appearance::Appeared);
    }

    /// Waits until the navigation controller shows `top` and has finished moving.
    bool settle(UIViewController* top)
    {
        return pumpUntil([&] {
            window->layoutIfNeeded();
            return !navigation->isTransitioning() && navigation->topViewController() == top;
        });
    }

    /// Taps a point of the window (window coordinates).
    void tap(CGPoint p)
    {
        window->sendTouchBegan(p, touchTime += 1);
        window->sendTouchEnded(p, touchTime += 0.05);
    }
    /// The centre of a row of a table, in window coordinates.
    CGPoint rowCentre(UITableView& table, const NSIndexPath& path)
    {
        const CGRect row = table.rectForRowAtIndexPath(path);
        return table.convertPointToView(CGPointMake(CGRectGetMidX(row), CGRectGetMidY(row)), nullptr);
    }

    /// Taps a playback row and waits for its value list to be on top.
    std::shared_ptr<VRLAudioSettingsValueSelectViewController> openList(NSInteger param)
    {
        screen->selectTableByIndex(NSIndexPath::indexPathForRow(param, 0));
        auto list = screen->childViewController();
        if (list != nullptr) {
            EXPECT_TRUE(settle(list.get()));
        }
        return list;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<VRLAudioSettingsViewController> screen;
    std::shared_ptr<testsupport::TestPcmState> pcm;
    VRLHost* host = nullptr;
    double touchTime = 0;
};

} // namespace settingstest

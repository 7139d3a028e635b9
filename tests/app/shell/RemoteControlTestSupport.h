#pragma once
// What the remote-control tests share: a receiving screen that counts the events it is handed, and a suite with
// a fresh application and a 375 x 667 window per test, the real host brought up over a list of the suite's songs,
// and a playing host paused again when the test ends.
#include "tests/app/host/HostTestSupport.h"

#include "app/shell/VRLRemoteControlReceiveViewController.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace remotetest
{

/// A receiving screen that counts the events it is handed.
class CountingScreen : public VRLRemoteControlReceiveViewController
{
public:
    void remoteControlReceivedWithEvent(UIEvent* event) override
    {
        ++received;
        VRLRemoteControlReceiveViewController::remoteControlReceivedWithEvent(event);
    }
    int received = 0;
};

/// Derived::writeDocuments fills the suite's Documents, as for any host suite.
template <class Derived> class RemoteControlSuite : public hosttest::HostSuite<Derived>
{
protected:
    void SetUp() override
    {
        hosttest::HostSuite<Derived>::SetUp();
        UIApplication::sharedApplication().resetForTesting();
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        if (host != nullptr && host->getPlayerStatus() == VRLPlayerStatus::Play)
            host->setPlayerStatus(VRLPlayerStatus::Pause);
        window.reset();
        UIApplication::sharedApplication().resetForTesting();
    }

    /// The host up with the songs listed and the one at `current` loaded, paused.
    void bringUp(const std::vector<std::string>& songs, size_t current)
    {
        host = &this->rig.up();
        list = hosttest::songEntries(songs);
        host->setSongList(list);
        ASSERT_TRUE(host->playSong(list[current], false));
    }

    std::shared_ptr<UIWindow> window;
    VRLHost* host = nullptr;
    std::vector<VRLSongIdentifier> list;
    std::shared_ptr<CountingScreen> screen;
};

} // namespace remotetest

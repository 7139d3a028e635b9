// The equaliser screen on the real chain: a 1 kHz tone plays through the host into ALSA's file plugin, a tap on
// the "1K" band's slot moves that band, and the captured sound changes level by the band's new gain (a peaking
// band gives its full gain at its centre frequency) from then on.
#include "app/settings/VRLEQSettingsViewController.h"

#include "app/host/VRLHostEQControl.h"
#include "app/services/VRLEQManager.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIWindow.h"
#include "tests/app/host/HostTestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace hosttest;

namespace
{

constexpr double kRate = 44100.0;
constexpr size_t kFrameBytes = 8; // two 32-bit words
const std::string kTone = "Tone/1k.wav";

// The largest left-channel magnitude in [from, to). Unlike a mean it is not lowered by a short dropout, which a
// slow (sanitizer) build on a loaded machine can leave in the capture; over a second, the 1 kHz tone's samples
// fall at enough phases to put the peak within 0.001 dB of its amplitude.
double leftPeak(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    double peak = 0;
    for (size_t f = from; f < to; ++f)
        peak = std::max(peak, std::fabs(testsupport::wordAt(bytes, f * kFrameBytes) / 2147483648.0));
    return peak;
}

size_t capturedFrames(const testsupport::SessionRoute& route)
{
    return route.captured().size() / kFrameBytes;
}

/// The first captured frame from `from` on in which the tone is heard, once it is; the capture is read on from where
/// the last look stopped. The output runs, silent, from the moment it starts while the player still fills its ring,
/// and again whenever the ring runs dry: how much silence comes first depends on how fast the player is, at the
/// route's pace many seconds of it on a slow start.
class ToneHeard
{
public:
    ToneHeard(const testsupport::SessionRoute& route, size_t from) : route(route), scanned(from) {}

    std::optional<size_t> frame()
    {
        if (heard)
            return heard;
        // Up to the size the file has now: the output goes on writing to it while it is read.
        std::ifstream in(route.captureFile(), std::ios::binary | std::ios::ate);
        const std::streamoff end = std::max<std::streamoff>(in.tellg(), 0);
        const auto from = static_cast<std::streamoff>(scanned * kFrameBytes);
        std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(end - from, 0)));
        in.seekg(from);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        for (size_t f = 0; f < bytes.size() / kFrameBytes; ++f)
            if (std::fabs(testsupport::wordAt(bytes, f * kFrameBytes) / 2147483648.0) > 0.01)
                return heard = scanned + f;
        scanned += bytes.size() / kFrameBytes;
        return std::nullopt;
    }
    /// Runs the main queue until the tone has been heard and `length` frames more are captured after it.
    bool waitFor(size_t length)
    {
        return pumpUntil([&] { return frame() && capturedFrames(route) >= *heard + length; });
    }

private:
    const testsupport::SessionRoute& route;
    size_t scanned;
    std::optional<size_t> heard;
};

class EQScreenSound : public HostSuite<EQScreenSound>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / kTone, 16, kRate, 12.0, 1000.0);
    }
};

TEST_F(EQScreenSound, BandSliderChangesTheLevelOfAToneAtOnce)
{
#ifdef VIRELO_SANITIZED
    // The level is measured on a device paced in real time; an instrumented build on a loaded machine leaves
    // whole seconds of the capture silent after the change. The plain build measures it.
    GTEST_SKIP() << "real-time level measurement; not under a sanitizer";
#endif
    platform::ui::AnimationClock::shared().setManual(true, 10.0);
    VRLHost& h = rig.up();
    VRLEQManager* model = VRLHostEQControl::connectSharedModel();
    model->setEqSwitch(true);
    const VRL10BandEQParameter flat = model->presets()[2];
    ASSERT_EQ(flat.name(), "Flat");
    model->set(&flat);

    auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    auto screen = std::make_shared<VRLEQSettingsViewController>(); // on the shared model, as the application's
    window->setRootViewController(screen);
    screen->viewWillLayoutSubviews();

    // Repeated, so that the tone still plays however late the steps below come on a loaded machine (the song lasts
    // a third of a second at the route's pace).
    h.setRepeat(true);
    ASSERT_TRUE(h.playSong(songEntry(kTone), false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    // Two seconds of the tone itself before the change, not two of the output (which may all be silence).
    ToneHeard start(rig.route, 0);
    ASSERT_TRUE(start.waitFor(static_cast<size_t>(2 * kRate))) << "no tone in " << capturedFrames(rig.route);
    const size_t toneAt = *start.frame();

    // A tap in the "1K" slot near the bottom of its travel, committed when the finger lifts.
    const auto& slider = *screen->eqSliders()[5];
    ASSERT_EQ(screen->eqLabels()[5]->text(), "1K");
    const CGRect thumb = slider.thumbRect(-7.5f);
    const CGPoint finger = slider.convertPointToView({CGRectGetMidX(thumb), CGRectGetMidY(thumb)}, nullptr);
    window->sendTouchBegan(finger, 20.0);
    window->sendTouchEnded(finger, 20.1);
    const size_t changedAt = capturedFrames(rig.route);
    const float gain = model->retrieveEQGain(5);
    ASSERT_NEAR(gain, -7.5f, 0.05f);
    EXPECT_EQ(rig.host->getEQBandGain(5), gain) << "the host has it at once";

    // After: a second of the tone from where it is heard a second past the change (the device's buffer still held
    // sound made before it).
    ToneHeard later(rig.route, changedAt + static_cast<size_t>(1.0 * kRate));
    ASSERT_TRUE(later.waitFor(static_cast<size_t>(1 * kRate))) << "no tone after the change";
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    const std::vector<uint8_t> bytes = rig.route.captured();

    // Before: a stretch after the start's fade-in.
    const double before =
        leftPeak(bytes, toneAt + static_cast<size_t>(0.5 * kRate), toneAt + static_cast<size_t>(1.5 * kRate));
    const double after = leftPeak(bytes, *later.frame(), *later.frame() + static_cast<size_t>(1 * kRate));
    ASSERT_GT(before, 0.1) << "the tone is heard";
    EXPECT_NEAR(20 * std::log10(after / before), gain, 0.25) << "the level moved by the band's gain";

    window->setRootViewController(nullptr);
    platform::ui::AnimationClock::shared().advance(2.0);
    screen.reset();
    model->setEqSwitch(false);
    VRLHostEQControl::disconnectSharedModel();
    platform::ui::AnimationClock::shared().setManual(false);
}

} // namespace

// The equaliser screen and its knob for virelo-shots, on a model of their own: an in-memory store and a host
// stand-in, so rendering never touches the user's settings.
#include "app/services/VRLEQManager.h"
#include "app/settings/VRLEQSettingsViewController.h"
#include "app/settings/VRLGainKnob.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIWindow.h"
#include "tools/virelo-shots/ShotRegistry.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace virelo::shots
{

namespace
{

// Answers with fixed values and ignores what is written to it, so gains sent by the model are
// never read back from here. Only the bypass flag differs between pictures.
class ShotHost : public VRLEQHostControl
{
public:
    bool isEQBypassed() override { return bypassed; }
    float getEQMasterGain() override { return 0; }
    void setEQMasterGain(float) override {}
    float getEQBandGain(int) override { return 0; }
    void setEQBandGain(float, int) override {}
    bool bypassed = false;
};

// Off means the equaliser's own switch is off. NotUsable leaves that switch on and has the host
// report a bypass instead.
enum class State { On, Off, NotUsable };

// A new user-preset file for each screen, in a private folder that goes when the tool ends.
std::filesystem::path freshPresetsFile()
{
    // Created on the first call and destroyed at normal program exit, so the files of all screens
    // share one folder.
    static struct Scratch {
        std::filesystem::path folder;
        Scratch()
        {
            // mkdtemp replaces the X characters in place, hence the writable string. If it fails,
            // folder stays empty and the files go straight into the temporary directory.
            std::string pattern = (std::filesystem::temp_directory_path() / "virelo-shots-XXXXXX").string();
            if (mkdtemp(pattern.data()) != nullptr)
                folder = pattern;
        }
        ~Scratch()
        {
            // The error_code form keeps remove_all from throwing a filesystem error out of a
            // destructor at exit.
            std::error_code ec;
            if (!folder.empty())
                std::filesystem::remove_all(folder, ec);
        }
    } scratch;
    static int count = 0;
    // Counting up gives each model its own file, so presets added for one screen do not turn up in
    // the next. Only the path is made here.
    const std::string name = "virelo-shots-user_preset_eq-" + std::to_string(++count) + ".dat";
    return (scratch.folder.empty() ? std::filesystem::temp_directory_path() : scratch.folder) / name;
}

// The screen's view, which keeps its controller and model alive as long as it is shown.
class ScreenHolder : public UIView
{
public:
    using UIView::UIView;
    // The order of these members matters. They are destroyed from last to first, so the screen
    // goes before the model it points to, and the model before the defaults it was given by
    // reference.
    std::shared_ptr<ShotHost> host;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<VRLEQManager> model;
    std::shared_ptr<VRLEQSettingsViewController> screen;
};

std::shared_ptr<UIView> makeScreen(CGSize size, State state)
{
    auto holder = std::make_shared<ScreenHolder>(CGRectMake(0, 0, size.width, size.height));
    holder->host = std::make_shared<ShotHost>();
    holder->defaults = std::make_unique<platform::UserDefaults>(std::filesystem::path());
    holder->model = std::make_unique<VRLEQManager>(holder->host, *holder->defaults, freshPresetsFile());
    holder->model->setEqSwitch(true);
    // A copy, so that its address stays valid for the call to set() below. The list must hold at
    // least seven presets.
    const VRL10BandEQParameter preset = holder->model->presets()[6]; // Vocal Booster
    holder->model->set(&preset);
    // Both gains are changed after the preset is set, so they come on top of it.
    holder->model->setEQGain(-4.5f, 9);
    holder->model->setMasterGain(3.0f);
    // Switched off only after the values are in, so Off differs from On by the switch and not by
    // the curve.
    if (state == State::Off)
        holder->model->setEqSwitch(false);
    // Set before the controller exists, so its first look at the host already sees the bypass.
    holder->host->bypassed = state == State::NotUsable;
    holder->screen = std::make_shared<VRLEQSettingsViewController>(holder->model.get());
    auto view = holder->screen->view();
    view->setFrame(holder->bounds());
    holder->addSubview(view);
    // No window or container drives this controller, so its appearance and layout calls are made
    // by hand, in the order a real presentation would use.
    holder->screen->viewWillAppear(false);
    holder->screen->viewWillLayoutSubviews();
    holder->screen->updateUIAnimated(false);
    holder->screen->viewDidAppear(false);
    return holder;
}

} // namespace

std::shared_ptr<UIView> makeEQScreenOn(CGSize size)
{
    return makeScreen(size, State::On);
}

std::shared_ptr<UIView> makeEQScreenOff(CGSize size)
{
    return makeScreen(size, State::Off);
}

std::shared_ptr<UIView> makeEQScreenNotUsable(CGSize size)
{
    return makeScreen(size, State::NotUsable);
}

namespace
{

// The screen as the root of a window, so that it can present; the window keeps the holder (and so the model).
std::shared_ptr<UIView> presentingScreen(CGSize size, const std::function<void(VRLEQSettingsViewController&)>& show)
{
    // The unchecked cast holds only because makeScreen creates a ScreenHolder; it must change if
    // that does.
    auto holder = std::static_pointer_cast<ScreenHolder>(makeScreen(size, State::On));
    holder->model->setCurrentSettingName("Late Night");
    // Stores the current settings under the name set just before, so both presets have the same
    // curve and "Headphones" remains the current name.
    holder->model->addUserPresetFromCurrentSetting();
    holder->model->setCurrentSettingName("Headphones");
    holder->model->addUserPresetFromCurrentSetting();
    // makeScreen already filled the label, before the name was changed here.
    holder->screen->updatePresetNameLabel();
    // Taken out of the holder first, since the view is about to become the window's root view.
    holder->screen->view()->removeFromSuperview();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, size.width, size.height));
    window->setRootViewController(holder->screen);
    window->layoutIfNeeded();
    UIView::performWithoutAnimation([&] { show(*holder->screen); });
    window->addSubview(holder);
    // The holder is there only for ownership; hidden, it cannot cover the screen or the presented
    // content.
    holder->setHidden(true);
    window->layoutIfNeeded();
    return window;
}

} // namespace

std::shared_ptr<UIView> makeEQPresetsPopover(CGSize size)
{
    return presentingScreen(
        size, [](VRLEQSettingsViewController& screen) { screen.presentPresetsList(screen.presetButton()); });
}

std::shared_ptr<UIView> makeEQCreatePresetAlert(CGSize size)
{
    return presentingScreen(size, [](VRLEQSettingsViewController& screen) { screen.showCreateUserPresetAlert(); });
}

std::shared_ptr<UIView> makeGainKnobView(CGSize size)
{
    auto root = UIView::create(CGRectMake(0, 0, size.width, size.height));
    root->setBackgroundColor(UIColor::colorWithRed(31 / 255.0, 32 / 255.0, 36 / 255.0, 1));
    // The knob is square, limited by a third of the width or half the height. For 320 by 200 the
    // limits are about 96.7 and 80, so side is 80; the second row starts at 10 + 100 = 110 and
    // ends at 190.
    const CGFloat side = std::min(size.width / 3 - 10, size.height / 2 - 20);
    const float values[] = {-12, 0, 12};
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 3; ++i) {
            auto knob = VRLGainKnob::create(CGRectMake(5 + i * (size.width / 3), 10 + row * (side + 20), side, side));
            // The range is in place before the value, so -12 and 12 are its two ends when they are
            // set.
            knob->setMaximumValue(12);
            knob->setMinimumValue(-12);
            knob->setValue(values[i]);
            // The top row shows the three values switched on, the bottom row the same values
            // switched off.
            knob->setOn(row == 0);
            root->addSubview(knob);
        }
    }
    return root;
}

} // namespace virelo::shots

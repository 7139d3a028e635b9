// virelo-watch: the watch remote in a window of watch size. It finds the running player's socket, shows the
// current song and follows its changes; without a player it says so and connects when one starts.
#include "watch/WatchRemoteView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

class WatchWindow : public juce::DocumentWindow
{
public:
    WatchWindow()
        : DocumentWindow("Virelo Watch", juce::Colours::black,
                         DocumentWindow::closeButton | DocumentWindow::minimiseButton)
    {
        setUsingNativeTitleBar(true);
        setContentNonOwned(&view, true);
        setResizable(false, false);
        centreWithSize(getWidth(), getHeight());
        setVisible(true);
        view.start();
    }

    ~WatchWindow() override
    {
        view.stop();
        clearContentComponent();
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    WatchRemoteView view;
};

class WatchApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "virelo-watch"; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override { window = std::make_unique<WatchWindow>(); }
    void shutdown() override { window.reset(); }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<WatchWindow> window;
};

} // namespace

START_JUCE_APPLICATION(WatchApplication)

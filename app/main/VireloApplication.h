#pragma once
// The JUCE application object: JUCE's timers and message loop need one, and its window hosts the screens. The
// launch creates it and calls initialise directly; the termination runs shutdown, which saves the settings before
// the engine's singletons are taken down.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class UIWindow;

class VireloApplication : public juce::JUCEApplication
{
public:
    /// The program window: our UIWindow shown in a JUCE document window titled with the application's name, as
    /// large as the main screen's bounds (375 x 667 points unless set), resizable in portrait shapes from
    /// 320 x 480. It becomes the application's key window. Without a display (`visible` false) the UIWindow is
    /// made but not shown.
    class MainWindow
    {
    public:
        MainWindow(const juce::String& name, bool visible);
        ~MainWindow();
        MainWindow(const MainWindow&) = delete;
        MainWindow& operator=(const MainWindow&) = delete;

        const std::shared_ptr<UIWindow>& window() const { return uiWindow; }
        /// The JUCE window that shows it; null when not shown.
        juce::DocumentWindow* documentWindow() const;

    private:
        std::shared_ptr<UIWindow> uiWindow;
    };

    VireloApplication() = default;
    ~VireloApplication() override;

    const juce::String getApplicationName() override { return "Virelo"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    /// Opens the main window (a window kept from before is deleted). The command line is not read.
    void initialise(const juce::String& commandLine) override;
    /// Deletes the window, saves the settings, releases the host, deletes the device manager and the settings
    /// controller, in that order.
    void shutdown() override;

    /// Whether initialise shows the window (false for runs without a display).
    static void setShowsWindow(bool show) { showsWindow = show; }

    MainWindow* mainWindow() const { return window.get(); }

private:
    static inline bool showsWindow = true;
    std::unique_ptr<MainWindow> window;
};

#include "platform/ui/DocumentChooser.h"

#include "platform/foundation/AppFolders.h"
#include "platform/ui/FileChooserPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform::ui
{

namespace
{
DocumentChooser::Factory& factory()
{
    static DocumentChooser::Factory f;
    return f;
}
} // namespace

std::unique_ptr<DocumentChooser> DocumentChooser::make()
{
    if (auto& f = factory())
        return f();
    return std::make_unique<JuceDocumentChooser>();
}

void DocumentChooser::setFactory(Factory f)
{
    factory() = std::move(f);
}

struct JuceDocumentChooser::Impl {
    juce::Component::SafePointer<juce::DialogWindow> window;

    void close()
    {
        // Deleting the window deletes its panel, which answers nothing if it has not answered.
        if (auto* open = window.getComponent())
            delete open;
        window = nullptr;
    }
};

JuceDocumentChooser::JuceDocumentChooser() : impl(std::make_unique<Impl>()) {}

JuceDocumentChooser::~JuceDocumentChooser()
{
    impl->close();
}

void JuceDocumentChooser::chooseFiles(const Request& request, Completion done)
{
    impl->close();
    if (request.extensions && request.extensions->empty()) {
        // Nothing can be offered: answer as a cancelled chooser would, on the main thread.
        juce::MessageManager::callAsync([done = std::move(done)] { done({}); });
        return;
    }
    const auto home = juce::File(platform::AppFolders::home().string());
    auto panel = std::make_unique<FileChooserPanel>(request, home, std::move(done));
    FileChooserPanel* shown = panel.get();
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::String::fromUTF8(request.title.c_str());
    options.dialogBackgroundColour =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.content.setOwned(panel.release());
    impl->window = options.launchAsync();
    // Keyboard focus given to the window passes on to the file-name field (first in the panel's focus order), so
    // that a path can be typed at once.
    if (auto* window = impl->window.getComponent())
        window->setWantsKeyboardFocus(false);
    shown->focusFileName();
}

} // namespace platform::ui

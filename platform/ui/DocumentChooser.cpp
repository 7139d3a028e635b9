#include "platform/ui/DocumentChooser.h"

#include "platform/foundation/AppFolders.h"
#include "platform/ui/DocumentTypes.h"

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
    std::unique_ptr<juce::FileChooser> chooser;
};

JuceDocumentChooser::JuceDocumentChooser() : impl(std::make_unique<Impl>()) {}

JuceDocumentChooser::~JuceDocumentChooser() = default;

void JuceDocumentChooser::chooseFiles(const Request& request, Completion done)
{
    if (request.extensions && request.extensions->empty()) {
        // Nothing can be offered: answer as a cancelled chooser would, on the main thread.
        juce::MessageManager::callAsync([done = std::move(done)] { done({}); });
        return;
    }
    const auto home = juce::File(platform::AppFolders::home().string());
    impl->chooser = std::make_unique<juce::FileChooser>(
        juce::String::fromUTF8(request.title.c_str()), home,
        juce::String::fromUTF8(DocumentTypes::wildcardPattern(request.extensions).c_str()), true);
    int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    if (request.allowsMultipleSelection)
        flags |= juce::FileBrowserComponent::canSelectMultipleItems;
    impl->chooser->launchAsync(flags, [done = std::move(done)](const juce::FileChooser& chooser) {
        std::vector<std::filesystem::path> chosen;
        for (const auto& file : chooser.getResults())
            if (file.getFullPathName().isNotEmpty())
                chosen.emplace_back(file.getFullPathName().toStdString());
        done(std::move(chosen));
    });
}

} // namespace platform::ui

#pragma once
// The desktop's file chooser behind a small interface, so that the document picker can be driven by tests: a
// request (title, the extensions to offer or any file, multiple selection) is answered once, on the main
// thread, with the chosen files, none when cancelled. The default chooser is a window of our own on JUCE's file
// browser (FileChooserPanel): JUCE's own chooser dialog offers one filter only, and with several files selectable
// its file-name field takes no typing.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui
{

class DocumentChooser
{
public:
    struct Request {
        std::string title;
        /// The extensions offered (without dots, any case matches); none: any file. An empty list offers nothing.
        std::optional<std::vector<std::string>> extensions;
        /// With extensions: any file may be chosen too, through a second filter.
        bool offersAllFiles = false;
        bool allowsMultipleSelection = false;
    };
    using Completion = std::function<void(std::vector<std::filesystem::path> chosen)>;
    using Factory = std::function<std::unique_ptr<DocumentChooser>()>;

    virtual ~DocumentChooser() = default;
    /// Shows the chooser; `done` runs once on the main thread with the chosen files (empty when cancelled).
    virtual void chooseFiles(const Request& request, Completion done) = 0;

    /// A new chooser from the current factory (JUCE's chooser unless replaced).
    static std::unique_ptr<DocumentChooser> make();
    /// Replaces the factory (tests); an empty factory restores JUCE's chooser.
    static void setFactory(Factory factory);
};

/// The chooser in a dialog window of its own (FileChooserPanel), starting in the user's home folder with the
/// keyboard focus in the file-name field.
class JuceDocumentChooser : public DocumentChooser
{
public:
    JuceDocumentChooser();
    ~JuceDocumentChooser() override;
    void chooseFiles(const Request& request, Completion done) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace platform::ui

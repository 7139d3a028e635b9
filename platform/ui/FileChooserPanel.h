#pragma once
// The content of the desktop file chooser: a folder browser; a file-name field that takes what is typed (a name in
// the shown folder, a relative path from it, or an absolute path, "~" standing for the home folder); a choice of
// filters (the requested extensions first, then any file when the request allows it), the panel as wide as its
// longest name needs; and Cancel and the action button. It answers once: with the typed file, else with the files
// selected in the browser, or a double-clicked file; with nothing when cancelled, or when it goes away unanswered
// (its window closed). A typed folder opens in the browser instead; a typed path where nothing exists answers
// nothing and waits to be corrected.
//
// Main thread only.
#include "platform/ui/DocumentChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform::ui
{

class FileChooserPanel : public juce::Component, private juce::FileBrowserListener
{
public:
    using Answer = std::function<void(std::vector<std::filesystem::path> chosen)>;

    /// Filter choices, as the ids of their entries in `filterChoice`.
    enum Filter { listedTypes = 1, anyFile = 2 };

    FileChooserPanel(const DocumentChooser::Request& request, const juce::File& folder, Answer answer);
    ~FileChooserPanel() override;

    /// The action button (and the return key in the field): the typed path when the field holds one of the user's
    /// own, else the files selected in the browser.
    void open();
    /// Cancel (and the escape key): answers nothing.
    void cancel();
    bool hasAnswered() const { return answered; }

    juce::TextEditor& fileNameField() { return fileName; }
    juce::ComboBox& filterChoice() { return filters; }
    juce::FileBrowserComponent& browser() { return *files; }
    juce::TextButton& actionButton() { return action; }
    /// The folder the browser shows.
    juce::File currentFolder() const;
    /// Whether the chosen filter lists a file (folders are always listed).
    bool filterAccepts(const juce::File& file) const;
    /// Puts the keyboard focus into the file-name field, so that a path can be typed at once.
    void focusFileName();

    void resized() override;

private:
    /// Lists the files whose extension (in any case) is one of a set; every folder.
    class ExtensionFilter : public juce::FileFilter
    {
    public:
        explicit ExtensionFilter(const std::vector<std::string>& extensions);
        bool isFileSuitable(const juce::File& file) const override;
        bool isDirectorySuitable(const juce::File&) const override { return true; }

    private:
        std::set<juce::String> lowered;
    };
    /// The browser without its own (read-only) file-name row: the panel's field takes its place. The lists of its
    /// combo boxes (the folder path, the filters) open inside the dialog rather than in windows of their own: a
    /// window manager that raises the dialog as it is clicked would otherwise bury a list opened by that click
    /// under the dialog, where it still takes the next click.
    class BrowserLook : public juce::LookAndFeel_V4
    {
    public:
        void layoutFileBrowserComponent(juce::FileBrowserComponent& browser,
                                        juce::DirectoryContentsDisplayComponent* list,
                                        juce::FilePreviewComponent* preview, juce::ComboBox* path,
                                        juce::TextEditor* name, juce::Button* up) override;
        juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;
    };

    void selectionChanged() override;
    void fileClicked(const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked(const juce::File& file) override;
    void browserRootChanged(const juce::File&) override;

    void filterChanged();
    void respond(std::vector<std::filesystem::path> chosen);
    /// The panel's width: wide enough that every filter's name shows whole in the filter box and in its list.
    int widthForFilters();

    Answer answerWith;
    bool answered = false;
    std::unique_ptr<ExtensionFilter> listed;
    juce::WildcardFileFilter everything{"*", "*", "All files"};
    BrowserLook look;
    std::unique_ptr<juce::FileBrowserComponent> files;
    juce::Label fileNameLabel{{}, "File:"}, filterLabel{{}, "Show:"};
    juce::TextEditor fileName;
    juce::ComboBox filters;
    juce::TextButton cancelButton{"Cancel"}, action;
    /// The browser's selection, and the text the field got for it (a text the user has not changed).
    std::vector<juce::File> selected;
    juce::String selectionText;
};

} // namespace platform::ui

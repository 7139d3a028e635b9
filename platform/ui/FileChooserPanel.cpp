#include "platform/ui/FileChooserPanel.h"

#include <algorithm>

namespace platform::ui
{

namespace
{

constexpr int margin = 8, row = 26, labelWidth = 50, gap = 6;

std::filesystem::path pathOf(const juce::File& file)
{
    return std::filesystem::path(file.getFullPathName().toStdString()); // UTF-8
}

juce::String listedTypesName(const std::vector<std::string>& extensions)
{
    juce::StringArray patterns;
    for (const auto& e : extensions)
        patterns.add("*." + juce::String::fromUTF8(e.c_str()).toLowerCase());
    return "Supported files (" + patterns.joinIntoString(", ") + ")";
}

} // namespace

FileChooserPanel::ExtensionFilter::ExtensionFilter(const std::vector<std::string>& extensions)
    : juce::FileFilter("Supported files")
{
    for (const auto& e : extensions)
        lowered.insert(juce::String::fromUTF8(e.c_str()).toLowerCase());
}

bool FileChooserPanel::ExtensionFilter::isFileSuitable(const juce::File& file) const
{
    return lowered.count(file.getFileExtension().substring(1).toLowerCase()) != 0;
}

void FileChooserPanel::BrowserLook::layoutFileBrowserComponent(juce::FileBrowserComponent& browser,
                                                               juce::DirectoryContentsDisplayComponent* list,
                                                               juce::FilePreviewComponent* preview,
                                                               juce::ComboBox* path, juce::TextEditor* name,
                                                               juce::Button* up)
{
    juce::LookAndFeel_V4::layoutFileBrowserComponent(browser, list, preview, path, name, up);
    if (name != nullptr)
        name->setVisible(false); // its attached label follows
    if (auto* listView = dynamic_cast<juce::Component*>(list))
        listView->setBounds(listView->getBounds().withBottom(browser.getHeight()));
}

juce::PopupMenu::Options FileChooserPanel::BrowserLook::getOptionsForComboBoxPopupMenu(juce::ComboBox& box,
                                                                                       juce::Label& label)
{
    return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu(box, label)
        .withParentComponent(box.getTopLevelComponent());
}

FileChooserPanel::FileChooserPanel(const DocumentChooser::Request& request, const juce::File& folder, Answer answer)
    : answerWith(std::move(answer))
{
    if (request.extensions)
        listed = std::make_unique<ExtensionFilter>(*request.extensions);

    int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                juce::FileBrowserComponent::filenameBoxIsReadOnly;
    if (request.allowsMultipleSelection)
        flags |= juce::FileBrowserComponent::canSelectMultipleItems;
    const juce::FileFilter* shown = listed ? static_cast<const juce::FileFilter*>(listed.get()) : &everything;
    files = std::make_unique<juce::FileBrowserComponent>(flags, folder, shown, nullptr);
    files->setLookAndFeel(&look);
    files->addListener(this);
    addAndMakeVisible(*files);

    fileName.setMultiLine(false);
    fileName.setExplicitFocusOrder(1);
    fileName.setReturnKeyStartsNewLine(false);
    fileName.onReturnKey = [this] { open(); };
    fileName.onEscapeKey = [this] { cancel(); };
    fileNameLabel.attachToComponent(&fileName, true);
    addAndMakeVisible(fileName);

    if (listed)
        filters.addItem(listedTypesName(*request.extensions), listedTypes);
    if (!listed || request.offersAllFiles)
        filters.addItem("All files", anyFile);
    filters.setSelectedItemIndex(0, juce::dontSendNotification);
    filters.onChange = [this] { filterChanged(); };
    filters.setLookAndFeel(&look);
    filterLabel.attachToComponent(&filters, true);
    addAndMakeVisible(filters);

    action.setButtonText(juce::String::fromUTF8(request.title.empty() ? "Open" : request.title.c_str()));
    action.onClick = [this] { open(); };
    cancelButton.onClick = [this] { cancel(); };
    cancelButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    addAndMakeVisible(action);
    addAndMakeVisible(cancelButton);

    setSize(widthForFilters(), 440);
}

FileChooserPanel::~FileChooserPanel()
{
    files->removeListener(this);
    files->setLookAndFeel(nullptr);
    filters.setLookAndFeel(nullptr);
    // Gone unanswered (its window closed): answers nothing, after the window has gone.
    if (!answered && answerWith)
        juce::MessageManager::callAsync([answer = std::move(answerWith)] { answer({}); });
}

juce::File FileChooserPanel::currentFolder() const
{
    return files->getRoot();
}

bool FileChooserPanel::filterAccepts(const juce::File& file) const
{
    return file.isDirectory() || files->isFileSuitable(file);
}

void FileChooserPanel::focusFileName()
{
    fileName.grabKeyboardFocus();
}

int FileChooserPanel::widthForFilters()
{
    // The box draws its text in its label (one point in, thirty points left for the arrow, five points of border
    // on either side); its list is as wide as its widest item and its border. Neither may need to squeeze its text.
    constexpr int minimumWidth = 600, comboTextOverhead = 1 + 30 + 2 * 5 + 4, listSlack = 4;
    filters.setSize(minimumWidth, row);
    const juce::Font boxFont = look.getComboBoxFont(filters);
    int width = minimumWidth;
    for (int i = 0; i < filters.getNumItems(); ++i) {
        const juce::String name = filters.getItemText(i);
        width = std::max(width, 2 * margin + labelWidth + boxFont.getStringWidth(name) + comboTextOverhead);
        int itemWidth = 0, itemHeight = 0;
        look.getIdealPopupMenuItemSize(name, false, row - 2, itemWidth, itemHeight);
        width = std::max(width, 2 * margin + itemWidth + 2 * look.getPopupMenuBorderSize() + listSlack);
    }
    // Never wider than the screen it opens on (when there is one).
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display != nullptr && display->userArea.getWidth() > minimumWidth + 2 * margin)
        width = std::min(width, display->userArea.getWidth() - 2 * margin);
    return width;
}

void FileChooserPanel::resized()
{
    auto area = getLocalBounds().reduced(margin);
    auto buttons = area.removeFromBottom(row);
    area.removeFromBottom(gap);
    auto filterRow = area.removeFromBottom(row);
    area.removeFromBottom(gap);
    auto nameRow = area.removeFromBottom(row);
    area.removeFromBottom(gap);
    files->setBounds(area);
    fileName.setBounds(nameRow.withTrimmedLeft(labelWidth));
    filters.setBounds(filterRow.withTrimmedLeft(labelWidth));
    action.changeWidthToFitText(row);
    action.setBounds(buttons.removeFromRight(std::max(action.getWidth() + 16, 90)));
    buttons.removeFromRight(gap);
    cancelButton.changeWidthToFitText(row);
    cancelButton.setBounds(buttons.removeFromRight(std::max(cancelButton.getWidth() + 16, 90)));
}

void FileChooserPanel::open()
{
    if (answered)
        return;
    const juce::String text = fileName.getText().trim();
    if (text.isEmpty() || text == selectionText) {
        std::vector<std::filesystem::path> chosen;
        for (const auto& file : selected)
            if (file.existsAsFile())
                chosen.push_back(pathOf(file));
        if (!chosen.empty())
            respond(std::move(chosen));
        return;
    }
    // A typed path: absolute (JUCE reads a leading "~" as the home folder), else from the folder shown.
    const juce::File typed = juce::File::isAbsolutePath(text) ? juce::File(text) : currentFolder().getChildFile(text);
    if (typed.isDirectory()) {
        files->setRoot(typed);
        fileName.clear();
        return;
    }
    if (typed.existsAsFile()) {
        respond({pathOf(typed)});
        return;
    }
    // Nothing there: the text stays, to be corrected.
    fileName.grabKeyboardFocus();
}

void FileChooserPanel::cancel()
{
    respond({});
}

void FileChooserPanel::respond(std::vector<std::filesystem::path> chosen)
{
    if (answered)
        return;
    answered = true;
    auto answer = std::move(answerWith);
    answerWith = nullptr;
    // The window goes first (it is deleted once it has left its modal state); then the answer.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(chosen.empty() ? 0 : 1);
    if (answer)
        answer(std::move(chosen));
}

void FileChooserPanel::selectionChanged()
{
    selected.clear();
    juce::StringArray names;
    for (int i = 0; i < files->getNumSelectedFiles(); ++i) {
        const juce::File file = files->getSelectedFile(i);
        if (file.existsAsFile() && file.getParentDirectory() == currentFolder()) {
            selected.push_back(file);
            names.add(file.getFileName());
        }
    }
    if (names.isEmpty())
        return;
    // One name as it is; several quoted, so that the field does not read as one typed path.
    selectionText = names.size() == 1 ? names[0] : "\"" + names.joinIntoString("\" \"") + "\"";
    fileName.setText(selectionText, false);
}

void FileChooserPanel::fileDoubleClicked(const juce::File& file)
{
    if (file.existsAsFile())
        respond({pathOf(file)});
}

void FileChooserPanel::browserRootChanged(const juce::File&)
{
    selected.clear();
    if (fileName.getText().trim() == selectionText)
        fileName.clear();
    selectionText.clear();
}

void FileChooserPanel::filterChanged()
{
    const bool typesOnly = filters.getSelectedId() == listedTypes && listed != nullptr;
    files->setFileFilter(typesOnly ? static_cast<const juce::FileFilter*>(listed.get()) : &everything);
}

} // namespace platform::ui

// The desktop file chooser's panel driven through its controls: a path typed into the file-name field and the
// return key (absolute, relative, "~", names outside ASCII, a folder, nothing there), the filters it offers for a
// request and what each lists (every name shown whole, the lists opening inside the dialog), a double-clicked file,
// cancel, and a panel that goes away unanswered.
#include "platform/ui/FileChooserPanel.h"
#include "platform/dispatch/Dispatch.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using platform::ui::DocumentChooser;
using platform::ui::FileChooserPanel;

juce::File fileOf(const fs::path& p)
{
    return juce::File(juce::String::fromUTF8(p.string().c_str()));
}

void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(testsupport::writeFile(p, "x", 1));
}

DocumentChooser::Request importRequest(bool multiple = true)
{
    DocumentChooser::Request request;
    request.title = "Import";
    request.extensions = std::vector<std::string>{"wav", "flac"};
    request.offersAllFiles = true;
    request.allowsMultipleSelection = multiple;
    return request;
}

// Sets HOME for one test.
class ScopedHome
{
public:
    explicit ScopedHome(const fs::path& home)
    {
        if (const char* old = std::getenv("HOME"))
            saved = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome()
    {
        if (saved)
            ::setenv("HOME", saved->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

private:
    std::optional<std::string> saved;
};

class ChooserPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        touch(folder.file("Song One.flac"));
        touch(folder.file("sub/Deep.wav"));
        touch(folder.file("notes.txt"));
        touch(folder.file("Ünïcödé 曲.flac"));
        touch(folder.file("home/Home.flac"));
    }

    void TearDown() override { drainMessages(); }

    std::unique_ptr<FileChooserPanel> makePanel(const DocumentChooser::Request& request = importRequest())
    {
        // The record outlives the test: a panel gone unanswered answers later, from the message loop.
        return std::make_unique<FileChooserPanel>(
            request, fileOf(folder.path()),
            [record = answers](std::vector<fs::path> chosen) { record->push_back(std::move(chosen)); });
    }
    /// Runs the messages posted so far (the field hands the return key on through the message loop).
    static void drainMessages()
    {
        auto done = std::make_shared<bool>(false);
        juce::MessageManager::callAsync([done] { *done = true; });
        ASSERT_TRUE(dispatch::runMainQueueUntil([done] { return *done; }, 10));
    }
    /// Types the text into the file-name field as the keyboard would, then presses return there.
    static void typeAndReturn(FileChooserPanel& panel, const std::string& text)
    {
        juce::TextEditor& field = panel.fileNameField();
        field.insertTextAtCaret(juce::String::fromUTF8(text.c_str()));
        field.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        drainMessages();
    }

    testsupport::TempDir folder;
    std::shared_ptr<std::vector<std::vector<fs::path>>> answers =
        std::make_shared<std::vector<std::vector<fs::path>>>();
};

enum class Outcome { chosen, opensFolder, waits };

struct TypedCase {
    const char* name;
    std::string typed;    // "{}" stands for the panel's starting folder
    std::string expected; // the chosen file or the folder opened, under the starting folder; empty when waiting
    Outcome outcome;
};

std::string expand(const std::string& text, const fs::path& folder)
{
    const size_t at = text.find("{}");
    return at == std::string::npos ? text : text.substr(0, at) + folder.string() + text.substr(at + 2);
}

class ChooserPanelTyped : public ChooserPanel, public ::testing::WithParamInterface<TypedCase>
{
};

TEST_P(ChooserPanelTyped, TypedPathIsTakenAsTheDesktopDialogsTakeIt)
{
    const TypedCase& c = GetParam();
    ScopedHome home(folder.file("home"));
    auto panel = makePanel();
    typeAndReturn(*panel, expand(c.typed, folder.path()));
    switch (c.outcome) {
    case Outcome::chosen:
        ASSERT_EQ(answers->size(), 1u);
        ASSERT_EQ((*answers)[0].size(), 1u);
        EXPECT_EQ(fs::weakly_canonical((*answers)[0][0]), fs::weakly_canonical(folder.file(c.expected)));
        EXPECT_TRUE(panel->hasAnswered());
        break;
    case Outcome::opensFolder:
        EXPECT_TRUE(answers->empty());
        EXPECT_EQ(fs::weakly_canonical(panel->currentFolder().getFullPathName().toStdString()),
                  fs::weakly_canonical(folder.file(c.expected)));
        EXPECT_TRUE(panel->fileNameField().isEmpty());
        break;
    case Outcome::waits:
        EXPECT_TRUE(answers->empty());
        EXPECT_FALSE(panel->hasAnswered());
        EXPECT_EQ(panel->fileNameField().getText().toStdString(), expand(c.typed, folder.path()))
            << "the text stays to be corrected";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ChooserPanelTyped,
    ::testing::Values(TypedCase{"AbsolutePathWithBlank", "{}/Song One.flac", "Song One.flac", Outcome::chosen},
                      TypedCase{"AbsolutePathOutsideAscii", "{}/Ünïcödé 曲.flac", "Ünïcödé 曲.flac", Outcome::chosen},
                      TypedCase{"NameInTheShownFolder", "Song One.flac", "Song One.flac", Outcome::chosen},
                      TypedCase{"RelativePath", "sub/Deep.wav", "sub/Deep.wav", Outcome::chosen},
                      TypedCase{"HomeFolderTilde", "~/Home.flac", "home/Home.flac", Outcome::chosen},
                      TypedCase{"FileOutsideTheFilter", "{}/notes.txt", "notes.txt", Outcome::chosen},
                      TypedCase{"BlanksAroundThePath", "  {}/sub/Deep.wav ", "sub/Deep.wav", Outcome::chosen},
                      TypedCase{"FolderOpensInTheBrowser", "{}/sub", "sub", Outcome::opensFolder},
                      TypedCase{"RelativeFolder", "sub", "sub", Outcome::opensFolder},
                      TypedCase{"NothingThere", "{}/missing.flac", "", Outcome::waits}),
    testsupport::indexedByName);

TEST_F(ChooserPanel, TypingAfterAFolderWasOpenedResolvesInThatFolder)
{
    auto panel = makePanel();
    typeAndReturn(*panel, "sub");
    typeAndReturn(*panel, "Deep.wav");
    ASSERT_EQ(answers->size(), 1u);
    ASSERT_EQ((*answers)[0].size(), 1u);
    EXPECT_EQ(fs::weakly_canonical((*answers)[0][0]), fs::weakly_canonical(folder.file("sub/Deep.wav")));
}

TEST_F(ChooserPanel, ActionButtonTakesTheTypedPathAndAnswersOnce)
{
    auto panel = makePanel();
    EXPECT_EQ(panel->actionButton().getButtonText(), "Import");
    panel->fileNameField().insertTextAtCaret(juce::String::fromUTF8(folder.file("Song One.flac").c_str()));
    panel->actionButton().triggerClick();
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !answers->empty(); }, 5));
    panel->open();
    panel->cancel();
    ASSERT_EQ(answers->size(), 1u);
    EXPECT_EQ((*answers)[0], std::vector<fs::path>{folder.file("Song One.flac")});
}

TEST_F(ChooserPanel, EmptyFieldWithNothingSelectedChoosesNothingYet)
{
    auto panel = makePanel();
    typeAndReturn(*panel, "");
    EXPECT_TRUE(answers->empty());
    EXPECT_FALSE(panel->hasAnswered());
}

TEST_F(ChooserPanel, DoubleClickedFileIsChosen)
{
    auto panel = makePanel();
    panel->browser().fileDoubleClicked(fileOf(folder.file("sub/Deep.wav")));
    ASSERT_EQ(answers->size(), 1u);
    EXPECT_EQ((*answers)[0], std::vector<fs::path>{folder.file("sub/Deep.wav")});
}

TEST_F(ChooserPanel, CancelAnswersNothing)
{
    auto panel = makePanel();
    panel->cancel();
    ASSERT_EQ(answers->size(), 1u);
    EXPECT_TRUE((*answers)[0].empty());
}

TEST_F(ChooserPanel, PanelGoneUnansweredAnswersNothingAfterwards)
{
    auto panel = makePanel();
    panel.reset();
    EXPECT_TRUE(answers->empty()) << "not from inside the window's destruction";
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !answers->empty(); }, 5));
    ASSERT_EQ(answers->size(), 1u);
    EXPECT_TRUE((*answers)[0].empty());
}

struct FilterCase {
    const char* name;
    std::optional<std::vector<std::string>> extensions;
    bool offersAllFiles;
    std::vector<int> choices;                // filter ids offered, in order
    std::vector<std::string> listedFirst;    // file names the first filter lists
    std::vector<std::string> notListedFirst; // and those it does not
};

class ChooserPanelFilters : public ChooserPanel, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(ChooserPanelFilters, RequestedTypesComeFirstAndAnyFileWhenAllowed)
{
    const FilterCase& c = GetParam();
    DocumentChooser::Request request = importRequest();
    request.extensions = c.extensions;
    request.offersAllFiles = c.offersAllFiles;
    auto panel = makePanel(request);
    juce::ComboBox& filters = panel->filterChoice();
    std::vector<int> ids;
    for (int i = 0; i < filters.getNumItems(); ++i)
        ids.push_back(filters.getItemId(i));
    EXPECT_EQ(ids, c.choices);
    EXPECT_EQ(filters.getSelectedItemIndex(), 0);
    for (const auto& name : c.listedFirst)
        EXPECT_TRUE(panel->filterAccepts(fileOf(folder.file(name)))) << name;
    for (const auto& name : c.notListedFirst)
        EXPECT_FALSE(panel->filterAccepts(fileOf(folder.file(name)))) << name;
    EXPECT_TRUE(panel->filterAccepts(fileOf(folder.file("sub")))) << "folders are always listed";

    if (ids.size() == 2) {
        filters.setSelectedId(FileChooserPanel::anyFile, juce::sendNotificationSync);
        EXPECT_TRUE(panel->filterAccepts(fileOf(folder.file("notes.txt"))));
        filters.setSelectedId(FileChooserPanel::listedTypes, juce::sendNotificationSync);
        EXPECT_FALSE(panel->filterAccepts(fileOf(folder.file("notes.txt"))));
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, ChooserPanelFilters,
                         ::testing::Values(FilterCase{"TypesAndAnyFile",
                                                      std::vector<std::string>{"wav", "flac"},
                                                      true,
                                                      {FileChooserPanel::listedTypes, FileChooserPanel::anyFile},
                                                      {"Song One.flac", "SONG.FLAC", "Mixed.Flac", "sub/Deep.wav"},
                                                      {"notes.txt", "flac", "song.flac.txt"}},
                                           FilterCase{"TypesOnly",
                                                      std::vector<std::string>{"dsf"},
                                                      false,
                                                      {FileChooserPanel::listedTypes},
                                                      {"TRACK.DSF"},
                                                      {"Song One.flac", "notes.txt"}},
                                           FilterCase{"AnyFileOnly",
                                                      std::nullopt,
                                                      false,
                                                      {FileChooserPanel::anyFile},
                                                      {"notes.txt", "Song One.flac"},
                                                      {}}),
                         testsupport::indexedByName);

TEST_F(ChooserPanel, FirstFilterNamesItsExtensions)
{
    auto panel = makePanel();
    EXPECT_EQ(panel->filterChoice().getItemText(0), "Supported files (*.wav, *.flac)");
    EXPECT_EQ(panel->filterChoice().getItemText(1), "All files");
}

// The importer's request: the readers' thirteen extensions, or any file.
TEST_F(ChooserPanel, EveryFilterNameShowsWholeAndTheListsOpenInsideTheDialog)
{
    DocumentChooser::Request request = importRequest();
    request.extensions = std::vector<std::string>{"wav", "wave", "aiff", "aif", "aifc", "mp3", "m4a",
                                                  "mp4", "dff",  "dsf",  "wsd", "flac", "fla"};
    auto panel = makePanel(request);
    juce::ComboBox& box = panel->filterChoice();
    const juce::String name = box.getItemText(0);
    ASSERT_TRUE(name.endsWith("*.flac, *.fla)")) << name;
    // The box draws its text in its label: the whole name fits there without being squeezed.
    juce::Label* shown = nullptr;
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            shown = label;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getText(), name);
    const int room = shown->getWidth() - shown->getBorderSize().getLeftAndRight();
    EXPECT_LE(shown->getFont().getStringWidth(name), room)
        << "box " << box.getWidth() << ", panel " << panel->getWidth();
    // Its list, and the folder path's, open as parts of the dialog (here the panel is the top of its hierarchy),
    // with room there for the whole name.
    juce::Label any;
    const auto options = box.getLookAndFeel().getOptionsForComboBoxPopupMenu(box, any);
    EXPECT_EQ(options.getParentComponent(), panel.get());
    int itemWidth = 0, itemHeight = 0;
    box.getLookAndFeel().getIdealPopupMenuItemSize(name, false, options.getStandardItemHeight(), itemWidth, itemHeight);
    EXPECT_LE(itemWidth + 2 * box.getLookAndFeel().getPopupMenuBorderSize(), panel->getWidth());
    juce::ComboBox* path = nullptr;
    for (auto* child : panel->browser().getChildren())
        if (auto* combo = dynamic_cast<juce::ComboBox*>(child))
            path = combo;
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->getLookAndFeel().getOptionsForComboBoxPopupMenu(*path, any).getParentComponent(), panel.get());
}

} // namespace

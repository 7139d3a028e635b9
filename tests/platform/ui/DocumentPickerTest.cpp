// The document picker driven through a replaced file chooser: what the chooser is asked for by the import list
// of the library screens and by other type lists (the named types' extensions first, any file as a second choice), the
// delegate's calls for picked and cancelled choices, import copies that leave the chosen files in place (names kept,
// symbolic links followed), and choices that are not plain files handed on.
#include "platform/dispatch/Dispatch.h"
#include "platform/ui/DocumentChooser.h"
#include "platform/ui/DocumentTypes.h"
#include "platform/ui/UIDocumentPickerViewController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using platform::ui::DocumentChooser;
using platform::ui::DocumentTypes;

// A chooser that records its requests and answers when the test says.
struct FakeChooserState {
    std::vector<DocumentChooser::Request> requests;
    DocumentChooser::Completion pending;
};

class FakeChooser : public DocumentChooser
{
public:
    explicit FakeChooser(FakeChooserState& state) : state(state) {}
    void chooseFiles(const Request& request, Completion done) override
    {
        state.requests.push_back(request);
        state.pending = std::move(done);
    }

private:
    FakeChooserState& state;
};

struct Recorder : UIDocumentPickerDelegate {
    std::vector<std::string> calls;
    std::vector<fs::path> urls;
    using UIDocumentPickerDelegate::documentPicker; // the many-documents call keeps its default
    void documentPicker(UIDocumentPickerViewController*, const fs::path& url) override
    {
        calls.push_back("picked:" + url.filename().string());
        urls.push_back(url);
    }
    void documentPickerWasCancelled(UIDocumentPickerViewController*) override { calls.push_back("cancelled"); }
};

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& p, const std::string& text)
{
    ASSERT_TRUE(testsupport::writeFile(p, text.data(), text.size()));
}

class DocumentPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DocumentChooser::setFactory([this] { return std::make_unique<FakeChooser>(chooser); });
        window->setRootViewController(host);
        window->layoutIfNeeded();
    }
    void TearDown() override { DocumentChooser::setFactory({}); }

    std::shared_ptr<UIDocumentPickerViewController> present(std::vector<std::string> types)
    {
        auto picker = UIDocumentPickerViewController::create(std::move(types), UIDocumentPickerModeImport);
        picker->setDelegate(&recorder);
        host->presentViewController(picker, false);
        return picker;
    }
    void answer(std::vector<fs::path> chosen)
    {
        ASSERT_TRUE(chooser.pending);
        auto done = std::move(chooser.pending);
        done(std::move(chosen));
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !recorder.calls.empty(); }, 20));
    }

    testsupport::XdgSandbox xdg;
    testsupport::TempDir elsewhere;
    FakeChooserState chooser;
    Recorder recorder;
    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIViewController> host = std::make_shared<UIViewController>();
};

std::vector<std::string> importList()
{
    return {DocumentTypes::waveAudio, "public.aiff-audio", "public.aifc-audio", "public.mp3",
            "public.mpeg-4-audio",    "public.flac-audio", DocumentTypes::data};
}

TEST_F(DocumentPicker, ShownPickerAsksTheChooserOnceWithTheTypesAsAFilter)
{
    auto picker = present(importList());
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].title, "Import");
    ASSERT_TRUE(chooser.requests[0].extensions.has_value()) << "the named types are the first filter";
    EXPECT_EQ(*chooser.requests[0].extensions,
              (std::vector<std::string>{"wav", "wave", "aiff", "aif", "aifc", "mp3", "m4a", "mp4", "flac"}));
    EXPECT_TRUE(chooser.requests[0].offersAllFiles) << "\"public.data\": any file may be chosen too";
    EXPECT_TRUE(chooser.requests[0].allowsMultipleSelection);
    EXPECT_EQ(host->presentedViewController(), picker.get());
}

struct RequestCase {
    const char* name;
    std::vector<std::string> types;
    std::optional<std::vector<std::string>> extensions;
    bool offersAllFiles;
    /// The extensions the application lists in place of the types' own, when it does.
    std::optional<std::vector<std::string>> listed = std::nullopt;
};

class DocumentPickerRequest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(DocumentPickerRequest, NamedTypesFilterFirstAndAnyFileTypesAddAChoice)
{
    const RequestCase& c = GetParam();
    auto picker = UIDocumentPickerViewController::create(c.types, UIDocumentPickerModeImport);
    picker->setAllowsMultipleSelection(false);
    if (c.listed)
        picker->setListedExtensions(*c.listed);
    const auto request = picker->chooserRequest();
    EXPECT_EQ(request.extensions, c.extensions);
    EXPECT_EQ(request.offersAllFiles, c.offersAllFiles);
    EXPECT_FALSE(request.allowsMultipleSelection);
}

INSTANTIATE_TEST_SUITE_P(
    Types, DocumentPickerRequest,
    ::testing::Values(
        RequestCase{"AudioTypesOnly",
                    {DocumentTypes::waveAudio, "public.mp3"},
                    std::vector<std::string>{"wav", "wave", "mp3"},
                    false},
        RequestCase{
            "AudioTypesThenData", {"public.flac-audio", DocumentTypes::data}, std::vector<std::string>{"flac"}, true},
        RequestCase{"DataFirst", {DocumentTypes::data, "public.mp3"}, std::vector<std::string>{"mp3"}, true},
        RequestCase{"DataAlone", {DocumentTypes::data}, std::nullopt, false},
        RequestCase{"UnknownTypeAndData", {"org.example.never-declared", "public.item"}, std::nullopt, false},
        RequestCase{"UnknownTypeAlone", {"org.example.never-declared"}, std::vector<std::string>{}, false},
        RequestCase{"ListedInPlaceOfTheTypesOwn",
                    {DocumentTypes::waveAudio, "public.mp3", DocumentTypes::data},
                    std::vector<std::string>{"wav", "bwf", "aac"},
                    true,
                    std::vector<std::string>{"WAV", ".bwf", "aac", "wav", ""}},
        RequestCase{"ListedWithoutAnyFile",
                    {DocumentTypes::waveAudio},
                    std::vector<std::string>{"bwf"},
                    false,
                    std::vector<std::string>{"bwf"}}),
    testsupport::indexedByName);

TEST_F(DocumentPicker, PickedFilesArriveAsCopiesAfterThePickerHasClosed)
{
    const fs::path a = elsewhere.file("song.flac"), b = elsewhere.file("TRACK.DSF");
    writeText(a, "flac bytes");
    writeText(b, "dsf bytes");
    auto picker = present(importList());
    answer({a, b});

    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"picked:song.flac", "picked:TRACK.DSF"}));
    EXPECT_EQ(host->presentedViewController(), nullptr);
    ASSERT_EQ(recorder.urls.size(), 2u);
    const fs::path inbox = fs::weakly_canonical(UIDocumentPickerViewController::inboxFolder());
    for (size_t i = 0; i < 2; ++i) {
        const fs::path copy = recorder.urls[i];
        EXPECT_EQ(fs::weakly_canonical(copy).parent_path().parent_path(), inbox);
        EXPECT_EQ(readAll(copy), i == 0 ? "flac bytes" : "dsf bytes");
    }
    EXPECT_NE(recorder.urls[0].parent_path(), recorder.urls[1].parent_path());
    // Moving the copies away (as the library does) and changing them leaves the chosen files as they were.
    fs::rename(recorder.urls[0], xdg.documents() / "song.flac");
    writeText(xdg.documents() / "song.flac", "changed");
    fs::remove(recorder.urls[1]);
    EXPECT_EQ(readAll(a), "flac bytes");
    EXPECT_EQ(readAll(b), "dsf bytes");
}

TEST_F(DocumentPicker, SymbolicLinkIsFollowedAndOtherChoicesAreHandedOnUnchanged)
{
    const fs::path target = elsewhere.file("real.wav");
    writeText(target, "wave bytes");
    const fs::path link = elsewhere.file("link.wav");
    fs::create_symlink(target, link);
    const fs::path folder = elsewhere.file("Folder");
    fs::create_directory(folder);
    const fs::path missing = elsewhere.file("missing.mp3");
    present(importList());
    answer({link, folder, missing});

    ASSERT_EQ(recorder.urls.size(), 3u);
    EXPECT_FALSE(fs::is_symlink(recorder.urls[0]));
    EXPECT_TRUE(fs::is_regular_file(recorder.urls[0]));
    EXPECT_EQ(recorder.urls[0].filename(), "link.wav"); // the name it was chosen by
    EXPECT_EQ(readAll(recorder.urls[0]), "wave bytes");
    EXPECT_EQ(recorder.urls[1], folder);
    EXPECT_EQ(recorder.urls[2], missing);
}

TEST_F(DocumentPicker, CancelledChooserClosesThePickerAndSaysSo)
{
    present(importList());
    answer({});
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"cancelled"}));
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_FALSE(fs::exists(UIDocumentPickerViewController::inboxFolder()) &&
                 !fs::is_empty(UIDocumentPickerViewController::inboxFolder()));
}

TEST_F(DocumentPicker, ManyDocumentsCallReceivesAllAtOnce)
{
    struct Many : UIDocumentPickerDelegate {
        std::vector<std::vector<fs::path>> batches;
        void documentPicker(UIDocumentPickerViewController*, const std::vector<fs::path>& urls) override
        {
            batches.push_back(urls);
        }
    } many;
    writeText(elsewhere.file("a.mp3"), "a");
    writeText(elsewhere.file("b.mp3"), "b");
    auto picker = present(importList());
    picker->setDelegate(&many);
    auto done = std::move(chooser.pending);
    done({elsewhere.file("a.mp3"), elsewhere.file("b.mp3")});
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !many.batches.empty(); }, 20));
    ASSERT_EQ(many.batches.size(), 1u);
    EXPECT_EQ(many.batches[0].size(), 2u);
}

TEST(DocumentChooser, FactoryMakesTheDesktopChooserUnlessReplaced)
{
    DocumentChooser::setFactory({});
    auto chooser = DocumentChooser::make();
    EXPECT_NE(dynamic_cast<platform::ui::JuceDocumentChooser*>(chooser.get()), nullptr);
}

} // namespace

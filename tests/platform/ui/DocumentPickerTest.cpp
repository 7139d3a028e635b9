// The document picker driven through a replaced file chooser: what the chooser is asked for by the import list
// of the library screens and by other type lists (the named types' extensions first, any file as a second choice), the
// delegate's calls for picked and cancelled choices, import copies that leave the chosen files in place (names kept,
// symbolic links followed), and choices that are not plain files handed on; import copies removed when taken or
// ignored, leftovers of an earlier run removed, and nothing outside the inbox ever removed.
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
#include <set>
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
    // Kept in order of arrival, so a size of 1 shows the chooser was asked exactly once.
    std::vector<DocumentChooser::Request> requests;
    // The last request's completion, held until a test calls it. A second request would overwrite
    // an unanswered one.
    DocumentChooser::Completion pending;
};

// The code under test gets its choosers from the factory and decides how long they live. The state
// is therefore held by reference in the fixture, where tests can read it whether or not the
// chooser still exists.
class FakeChooser : public DocumentChooser
{
public:
    explicit FakeChooser(FakeChooserState& state) : state(state) {}
    void chooseFiles(const Request& request, Completion done) override
    {
        state.requests.push_back(request);
        // Nothing is answered here: the picker stays open until the test calls the stored
        // completion, so tests can look at the time in between.
        state.pending = std::move(done);
    }

private:
    FakeChooserState& state;
};

// Turns delegate calls into strings that compare in one step, order included. Only the
// one-document call is overridden; several picked files reach it through the default of the
// many-documents call.
struct Recorder : UIDocumentPickerDelegate {
    std::vector<std::string> calls;
    std::vector<fs::path> urls;
    using UIDocumentPickerDelegate::documentPicker; // the many-documents call keeps its default
    void documentPicker(UIDocumentPickerViewController*, const fs::path& url) override
    {
        // Only the file name goes into the string, because the copy's folder is chosen at run
        // time. The full path is kept in `urls`.
        calls.push_back("picked:" + url.filename().string());
        urls.push_back(url);
    }
    void documentPickerWasCancelled(UIDocumentPickerViewController*) override { calls.push_back("cancelled"); }
};

// A file that can't be opened gives an empty string, so comparing with non-empty text also proves
// that the file exists.
std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A failed ASSERT returns from this helper only. The test is marked as failed, but the caller runs
// on.
void writeText(const fs::path& p, const std::string& text)
{
    ASSERT_TRUE(testsupport::writeFile(p, text.data(), text.size()));
}

/// Writes a file, making its folders first.
void writeNested(const fs::path& p, const std::string& text)
{
    // Folders that already exist are fine; a real failure throws and so ends the test.
    fs::create_directories(p.parent_path());
    writeText(p, text);
}

// Shared set-up: a window with a root controller to present from, a fake chooser in place of the
// desktop one, and a recording delegate. The usual order in a test is present(), then answer(),
// then checks on `recorder`.
class DocumentPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory is global and captures `this`, so it must not outlive the fixture. TearDown
        // puts the default back; without that, a later test would reach a destroyed object.
        DocumentChooser::setFactory([this] { return std::make_unique<FakeChooser>(chooser); });
        window->setRootViewController(host);
        window->layoutIfNeeded();
    }
    void TearDown() override { DocumentChooser::setFactory({}); }

    // Presents without animation and sets the delegate first, so it is in place before the chooser
    // can answer. Several tests drop the returned pointer and rely on the picker living on without
    // it.
    std::shared_ptr<UIDocumentPickerViewController> present(std::vector<std::string> types)
    {
        auto picker = UIDocumentPickerViewController::create(std::move(types), UIDocumentPickerModeImport);
        picker->setDelegate(&recorder);
        host->presentViewController(picker, false);
        return picker;
    }
    // Plays the user's choice, where an empty list means cancelled. The delegate is told through
    // the main queue, so the queue is run until the first recorded call. Use it once per test and
    // only with `recorder` as the delegate: with calls already recorded the wait ends at once, and
    // with another delegate it runs out.
    void answer(std::vector<fs::path> chosen)
    {
        // Calling an empty completion would throw; this reports a picker that never asked instead.
        ASSERT_TRUE(chooser.pending);
        // Moved out before the call, so a request made while the completion runs can't overwrite
        // the function being executed.
        auto done = std::move(chooser.pending);
        done(std::move(chosen));
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !recorder.calls.empty(); }, 20));
    }

    // Members are destroyed in reverse order, so the window and host go before the recorder and
    // chooser state that pickers and choosers point to.
    testsupport::XdgSandbox xdg;
    testsupport::TempDir elsewhere;
    FakeChooserState chooser;
    Recorder recorder;
    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIViewController> host = std::make_shared<UIViewController>();
};

// Six audio types followed by the general data type, which names no extension but lets the user
// choose any file.
std::vector<std::string> importList()
{
    return {DocumentTypes::waveAudio, "public.aiff-audio", "public.aifc-audio", "public.mp3",
            "public.mpeg-4-audio",    "public.flac-audio", DocumentTypes::data};
}

TEST_F(DocumentPicker, ShownPickerAsksTheChooserOnceWithTheTypesAsAFilter)
{
    auto picker = present(importList());
    // Checked without running the main queue: presenting must have asked the chooser before it
    // returned.
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].title, "Import");
    ASSERT_TRUE(chooser.requests[0].extensions.has_value()) << "the named types are the first filter";
    // The comparison depends on order. Extensions follow the order of the types, so the wave
    // type's "wav" and "wave" come first, and the data type at the end adds none.
    EXPECT_EQ(*chooser.requests[0].extensions,
              (std::vector<std::string>{"wav", "wave", "aiff", "aif", "aifc", "mp3", "m4a", "mp4", "flac"}));
    EXPECT_TRUE(chooser.requests[0].offersAllFiles) << "\"public.data\": any file may be chosen too";
    // present() never sets this, so it is the picker's own default.
    EXPECT_TRUE(chooser.requests[0].allowsMultipleSelection);
    // The chooser has not answered yet, so the picker must still be up.
    EXPECT_EQ(host->presentedViewController(), picker.get());
}

// One type list and the request it must lead to.
struct RequestCase {
    const char* name;
    std::vector<std::string> types;
    // No value means no filter, so every file shows. An empty list is different: there is a
    // filter, but no known extension to put in it.
    std::optional<std::vector<std::string>> extensions;
    // True only where a filter exists and a general type is also listed. With no filter the first
    // choice already shows every file, so a second one would add nothing.
    bool offersAllFiles;
    /// The extensions the application lists in place of the types' own, when it does.
    std::optional<std::vector<std::string>> listed = std::nullopt;
};

// Needs no window or fake chooser, since the request is read from the picker without presenting
// it.
class DocumentPickerRequest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(DocumentPickerRequest, NamedTypesFilterFirstAndAnyFileTypesAddAChoice)
{
    const RequestCase& c = GetParam();
    auto picker = UIDocumentPickerViewController::create(c.types, UIDocumentPickerModeImport);
    // The opposite of the default, to show that the setting reaches the request.
    picker->setAllowsMultipleSelection(false);
    // Called only for cases that list extensions, so the others show what the types give by
    // themselves.
    if (c.listed)
        picker->setListedExtensions(*c.listed);
    const auto request = picker->chooserRequest();
    // Compares the optionals themselves, which keeps "no filter" and "empty filter" apart.
    EXPECT_EQ(request.extensions, c.extensions);
    EXPECT_EQ(request.offersAllFiles, c.offersAllFiles);
    EXPECT_FALSE(request.allowsMultipleSelection);
}

// In ListedInPlaceOfTheTypesOwn, "WAV" becomes "wav", ".bwf" loses its dot, the second "wav" is a
// repeat and "" is dropped, leaving wav, bwf, aac. The "mp3" of the named type does not appear,
// yet the data type still offers all files. In UnknownTypeAndData the unknown type gives no
// extension, so only the general type counts and there is no filter.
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

    // Calls come in the order of the choice, and the upper-case name is kept as it was.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"picked:song.flac", "picked:TRACK.DSF"}));
    EXPECT_EQ(host->presentedViewController(), nullptr);
    ASSERT_EQ(recorder.urls.size(), 2u);
    // Both sides are made canonical, so a symbolic link somewhere above the sandbox can't make
    // equal folders look different.
    const fs::path inbox = fs::weakly_canonical(UIDocumentPickerViewController::inboxFolder());
    for (size_t i = 0; i < 2; ++i) {
        const fs::path copy = recorder.urls[i];
        // A copy lies at inbox/numbered folder/name, hence two steps up.
        EXPECT_EQ(fs::weakly_canonical(copy).parent_path().parent_path(), inbox);
        EXPECT_EQ(readAll(copy), i == 0 ? "flac bytes" : "dsf bytes");
    }
    // A folder for each copy lets two chosen files share a name without one replacing the other.
    EXPECT_NE(recorder.urls[0].parent_path(), recorder.urls[1].parent_path());
    // Moving the copies away (as the library does) and changing them leaves the chosen files as they were.
    fs::rename(recorder.urls[0], xdg.documents() / "song.flac");
    // The rename above throws across file systems, so it also requires the inbox and the documents
    // folder to share one.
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
    // Never created: a choice may be gone by the time it is handled.
    const fs::path missing = elsewhere.file("missing.mp3");
    present(importList());
    answer({link, folder, missing});

    ASSERT_EQ(recorder.urls.size(), 3u);
    // is_regular_file follows links and would accept a link to the target, so this check is needed
    // to show that a real copy was made.
    EXPECT_FALSE(fs::is_symlink(recorder.urls[0]));
    EXPECT_TRUE(fs::is_regular_file(recorder.urls[0]));
    EXPECT_EQ(recorder.urls[0].filename(), "link.wav"); // the name it was chosen by
    EXPECT_EQ(readAll(recorder.urls[0]), "wave bytes");
    // Folders and missing files are not copied, so the delegate gets the chosen path itself, still
    // in its place in the list.
    EXPECT_EQ(recorder.urls[1], folder);
    EXPECT_EQ(recorder.urls[2], missing);
}

TEST_F(DocumentPicker, CancelledChooserClosesThePickerAndSaysSo)
{
    present(importList());
    answer({});
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"cancelled"}));
    EXPECT_EQ(host->presentedViewController(), nullptr);
    // The inbox may be absent or empty. Existence is tested first because is_empty throws on a
    // missing path.
    EXPECT_FALSE(fs::exists(UIDocumentPickerViewController::inboxFolder()) &&
                 !fs::is_empty(UIDocumentPickerViewController::inboxFolder()));
}

TEST_F(DocumentPicker, ManyDocumentsCallReceivesAllAtOnce)
{
    // Overrides the many-documents call itself, so the default that splits it into single calls
    // never runs.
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
    // Replaces the delegate set by present() before the answer arrives; the picker must use the
    // one set at that time.
    picker->setDelegate(&many);
    // answer() can't be used here, since it waits for `recorder`, which is no longer told.
    auto done = std::move(chooser.pending);
    done({elsewhere.file("a.mp3"), elsewhere.file("b.mp3")});
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !many.batches.empty(); }, 20));
    ASSERT_EQ(many.batches.size(), 1u);
    EXPECT_EQ(many.batches[0].size(), 2u);
}

// A missing folder gives an empty set, just like an empty one, so check existence separately where
// it matters. Links are listed by their own names and not followed.
std::set<std::string> entriesOf(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(DocumentPicker, TakenCopyGoesWithItsNumberedFolderAndTheChosenFileStays)
{
    const fs::path chosen = elsewhere.file("song.flac");
    writeText(chosen, "flac bytes");
    present(importList());
    answer({chosen});
    ASSERT_EQ(recorder.urls.size(), 1u);
    const fs::path copy = recorder.urls[0];
    ASSERT_TRUE(fs::is_regular_file(copy));

    EXPECT_TRUE(UIDocumentPickerViewController::removeImportCopy(copy));
    // symlink_status looks at the entry itself, so even a dangling link left in the folder's place
    // would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy.parent_path())));
    EXPECT_TRUE(entriesOf(UIDocumentPickerViewController::inboxFolder()).empty());
    // A path outside the inbox (the chosen file itself) is never removed.
    EXPECT_FALSE(UIDocumentPickerViewController::removeImportCopy(chosen));
    EXPECT_EQ(readAll(chosen), "flac bytes");
}

// What may be removed is judged on the real folders: links out of the inbox, and paths that climb out of it, reach
// nothing outside.
struct OutsideCase {
    const char* name;
    /// Builds the inbox's entries against `outside` (which holds Folder/song.flac and loose.flac; beside.flac lies
    /// beside the inbox) and gives the path handed to removeImportCopy.
    fs::path (*arrange)(const fs::path& inbox, const fs::path& outside);
    bool removed; ///< removeImportCopy says the copy is gone (a link itself)
};

// The base is already a test fixture, so the parameter comes through WithParamInterface instead of
// TestWithParam.
class DocumentPickerOutside : public DocumentPicker, public ::testing::WithParamInterface<OutsideCase>
{
};

TEST_P(DocumentPickerOutside, NothingOutsideTheInboxIsRemoved)
{
    const fs::path inbox = UIDocumentPickerViewController::inboxFolder();
    const fs::path outside = elsewhere.path();
    writeNested(outside / "Folder" / "song.flac", "folder song");
    writeText(outside / "loose.flac", "loose song");
    // Creates the inbox's parent but not the inbox, because the InboxIsALinkOut case puts a link
    // at that very path.
    writeNested(inbox.parent_path() / "beside.flac", "beside");
    const fs::path path = GetParam().arrange(inbox, outside);

    EXPECT_EQ(UIDocumentPickerViewController::removeImportCopy(path), GetParam().removed);
    // Checked in every case, including the one where removal succeeds: only the link may go, not
    // its target.
    EXPECT_EQ(readAll(outside / "Folder" / "song.flac"), "folder song");
    EXPECT_EQ(readAll(outside / "loose.flac"), "loose song");
    EXPECT_EQ(readAll(inbox.parent_path() / "beside.flac"), "beside");
}

INSTANTIATE_TEST_SUITE_P(Paths, DocumentPickerOutside,
                         ::testing::Values(OutsideCase{"NumberedFolderLinkedOut",
                                                       [](const fs::path& inbox, const fs::path& outside) {
                                                           fs::create_directories(inbox);
                                                           // The returned path reads as an ordinary copy in a
                                                           // numbered folder, but its real folder is
                                                           // outside/Folder, so it must be refused.
                                                           fs::create_directory_symlink(outside / "Folder",
                                                                                        inbox / "1-0");
                                                           return inbox / "1-0" / "song.flac";
                                                       },
                                                       false},
                                           OutsideCase{"CopyIsALinkOut",
                                                       [](const fs::path& inbox, const fs::path& outside) {
                                                           fs::create_directories(inbox / "1-0");
                                                           // Here the numbered folder is real and only the last
                                                           // entry is a link. Removing that entry touches
                                                           // nothing outside, so the call succeeds.
                                                           fs::create_symlink(outside / "loose.flac",
                                                                              inbox / "1-0" / "loose.flac");
                                                           return inbox / "1-0" / "loose.flac";
                                                       },
                                                       true},
                                           OutsideCase{"PathClimbsOut",
                                                       [](const fs::path& inbox, const fs::path&) {
                                                           fs::create_directories(inbox / "1-0");
                                                           // Begins with the inbox's path, but the two steps up
                                                           // lead to beside.flac next to the inbox. Comparing
                                                           // the text of the paths would not be enough.
                                                           return inbox / "1-0" / ".." / ".." / "beside.flac";
                                                       },
                                                       false},
                                           OutsideCase{"InboxIsALinkOut",
                                                       [](const fs::path& inbox, const fs::path& outside) {
                                                           fs::create_directories(inbox.parent_path());
                                                           // Folder/song.flac has the shape of a numbered
                                                           // folder with a copy, but the inbox itself leads
                                                           // elsewhere, so its contents are not the picker's to
                                                           // remove.
                                                           fs::create_directory_symlink(outside, inbox);
                                                           return inbox / "Folder" / "song.flac";
                                                       },
                                                       false},
                                           OutsideCase{"FileBesideTheInbox",
                                                       [](const fs::path& inbox, const fs::path& outside) {
                                                           fs::create_directories(inbox);
                                                           return outside / "Folder" / "song.flac";
                                                       },
                                                       false}),
                         testsupport::byName);

TEST_F(DocumentPicker, LeftoversOfAnEarlierRunGoButThisRunsCopiesStay)
{
    // This run's copy, not yet taken.
    writeText(elsewhere.file("now.wav"), "wave bytes");
    present(importList());
    answer({elsewhere.file("now.wav")});
    ASSERT_EQ(recorder.urls.size(), 1u);
    // Its folder's name is chosen by the picker, so the final check takes it from this path.
    const fs::path live = recorder.urls[0];
    // What a killed run left: numbered folders with copies, an empty one, a nested one, links out of the inbox.
    const fs::path inbox = UIDocumentPickerViewController::inboxFolder();
    writeNested(inbox / "5-0" / "broken.flac", "text, not FLAC");
    fs::create_directories(inbox / "5-1");
    writeNested(inbox / "5-2" / "Sub" / "Deeper" / "deep.wav", "deep");
    writeNested(elsewhere.file("Target") / "kept.flac", "kept");
    // A link to a folder must be removed as a link; descending into it would delete kept.flac in
    // the target.
    fs::create_directory_symlink(elsewhere.file("Target"), inbox / "5-3");
    fs::create_directories(inbox / "5-4");
    fs::create_symlink(elsewhere.file("Target") / "kept.flac", inbox / "5-4" / "kept.flac");
    writeText(inbox / "stray.txt", "stray");

    UIDocumentPickerViewController::removeInboxLeftovers();
    // Comparing the whole set shows both things at once: the leftovers, stray file included, are
    // gone, and the folder of this run's copy stays.
    EXPECT_EQ(entriesOf(inbox), std::set<std::string>{live.parent_path().filename().string()});
    EXPECT_EQ(readAll(live), "wave bytes");
    EXPECT_EQ(readAll(elsewhere.file("Target") / "kept.flac"), "kept");
    EXPECT_EQ(readAll(elsewhere.file("now.wav")), "wave bytes");
}

// A copy nobody takes does not stay: the delegate ignores it (the default call), or there is no delegate to tell.
class DocumentPickerUntaken : public DocumentPicker, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DocumentPickerUntaken, CopyIsRemoved)
{
    // Counts the call, then passes it to the default, whose single-document call is not overridden
    // here, so nobody takes the copy.
    struct Ignoring : UIDocumentPickerDelegate {
        int calls = 0;
        void documentPicker(UIDocumentPickerViewController* picker, const std::vector<fs::path>& urls) override
        {
            ++calls;
            UIDocumentPickerDelegate::documentPicker(picker, urls);
        }
    } ignoring;
    const bool withDelegate = GetParam();
    writeText(elsewhere.file("a.mp3"), "a");
    auto picker = present(importList());
    // Replaces the recorder that present() set; null stands for having no delegate at all.
    picker->setDelegate(withDelegate ? &ignoring : nullptr);
    auto done = std::move(chooser.pending);
    done({elsewhere.file("a.mp3")});
    const fs::path inbox = UIDocumentPickerViewController::inboxFolder();
    // The picker has closed (its delegate, if any, told) and its copy is gone.
    EXPECT_TRUE(dispatch::runMainQueueUntil(
        [&] {
            // The inbox must exist as well, because entriesOf also gives an empty set for a
            // missing folder.
            return host->presentedViewController() == nullptr && (!withDelegate || ignoring.calls == 1) &&
                   fs::exists(inbox) && entriesOf(inbox).empty();
        },
        20));
    EXPECT_EQ(readAll(elsewhere.file("a.mp3")), "a");
}

INSTANTIATE_TEST_SUITE_P(Delegates, DocumentPickerUntaken, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "IgnoringDelegate" : "NoDelegate"; });

TEST(DocumentChooser, FactoryMakesTheDesktopChooserUnlessReplaced)
{
    // This test has no fixture to reset the factory, so it does so itself and does not depend on
    // which tests ran before.
    DocumentChooser::setFactory({});
    auto chooser = DocumentChooser::make();
    // The cast gives null for a chooser of another type. The chooser is only made, never asked for
    // files, so no dialog is requested.
    EXPECT_NE(dynamic_cast<platform::ui::JuceDocumentChooser*>(chooser.get()), nullptr);
}

} // namespace

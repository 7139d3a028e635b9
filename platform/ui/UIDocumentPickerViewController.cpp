#include "platform/ui/UIDocumentPickerViewController.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/AppFolders.h"
#include "platform/ui/DocumentTypes.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <iterator>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace
{

// A new, empty folder inside the inbox for one picked file, so the copy keeps the file's own name.
std::optional<fs::path> newInboxSlot()
{
    static std::atomic<unsigned> counter{0};
    const fs::path inbox = UIDocumentPickerViewController::inboxFolder();
    std::error_code ec;
    fs::create_directories(inbox, ec);
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path slot = inbox / (std::to_string(stamp) + "-" + std::to_string(counter++));
        if (fs::create_directory(slot, ec) && !ec)
            return slot;
    }
    return std::nullopt;
}

// The import copy of a chosen file, under the name it was chosen by (a symbolic link's target is copied). A real copy,
// not a link, so that nothing done to the imported file reaches the user's own. Anything but an existing plain file is
// handed on unchanged, for the delegate to judge; a file that cannot be copied is left out.
std::optional<fs::path> importCopy(const fs::path& chosen)
{
    std::error_code ec;
    if (chosen.empty() || !fs::is_regular_file(chosen, ec))
        return chosen;
    const fs::path source = fs::canonical(chosen, ec);
    if (ec)
        return std::nullopt;
    const auto slot = newInboxSlot();
    if (!slot)
        return std::nullopt;
    const fs::path copy = *slot / chosen.filename();
    if (fs::copy_file(source, copy, ec) && !ec)
        return copy;
    fs::remove(copy, ec);
    fs::remove(*slot, ec);
    return std::nullopt;
}

} // namespace

UIDocumentPickerViewController::UIDocumentPickerViewController(std::vector<std::string> documentTypes,
                                                               UIDocumentPickerMode mode)
    : types(std::move(documentTypes)), mode(mode)
{
    // The chooser is a desktop window of its own: the screens stay visible beneath the picker.
    setModalPresentationStyle(UIModalPresentationOverFullScreen);
}

UIDocumentPickerViewController::~UIDocumentPickerViewController() = default;

fs::path UIDocumentPickerViewController::inboxFolder()
{
    return platform::AppFolders::caches(false) / "Inbox";
}

void UIDocumentPickerViewController::setListedExtensions(std::vector<std::string> extensions)
{
    // As the document types give theirs: lower-cased, without dots, each once.
    std::vector<std::string> listed;
    for (std::string& e : extensions) {
        std::transform(e.begin(), e.end(), e.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!e.empty() && e.front() == '.')
            e.erase(e.begin());
        if (!e.empty() && std::find(listed.begin(), listed.end(), e) == listed.end())
            listed.push_back(std::move(e));
    }
    listedExtensions = std::move(listed);
}

platform::ui::DocumentChooser::Request UIDocumentPickerViewController::chooserRequest() const
{
    platform::ui::DocumentChooser::Request request;
    request.title = mode == UIDocumentPickerModeImport ? "Import" : "Open";
    // The named types are the filter shown first; a type covering any file adds a choice of any file (alone, it is
    // the only filter).
    std::vector<std::string> named;
    std::copy_if(types.begin(), types.end(), std::back_inserter(named),
                 [](const std::string& type) { return !platform::ui::DocumentTypes::coversAnyFile(type); });
    const bool anyFile = named.size() != types.size();
    request.extensions = listedExtensions ? listedExtensions : platform::ui::DocumentTypes::extensionsForTypes(named);
    if (anyFile && request.extensions->empty())
        request.extensions = std::nullopt;
    request.offersAllFiles = anyFile && request.extensions.has_value();
    request.allowsMultipleSelection = multiple;
    return request;
}

void UIDocumentPickerViewController::loadView()
{
    auto v = UIView::create(UIScreen::mainScreen().bounds());
    v->setBackgroundColor(UIColor::clearColor());
    v->setOpaque(false);
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(v);
}

void UIDocumentPickerViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    if (chooserShown)
        return;
    chooserShown = true;
    chooser = platform::ui::DocumentChooser::make();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    chooser->chooseFiles(chooserRequest(), [weak](std::vector<fs::path> chosen) {
        if (auto self = weak.lock())
            static_cast<UIDocumentPickerViewController*>(self.get())->chooserAnswered(std::move(chosen));
    });
}

void UIDocumentPickerViewController::chooserAnswered(std::vector<fs::path> chosen)
{
    if (chosen.empty() || mode != UIDocumentPickerModeImport) {
        finish(std::move(chosen));
        return;
    }
    // Copies are made off the main thread (a copy across file systems reads the whole file).
    std::weak_ptr<UIViewController> weak = weak_from_this();
    dispatch::globalQueue().async([weak, chosen = std::move(chosen)] {
        std::vector<fs::path> copies;
        for (const auto& file : chosen)
            if (auto copy = importCopy(file))
                copies.push_back(std::move(*copy));
        dispatch::mainQueue().async([weak, copies = std::move(copies)]() mutable {
            if (auto self = weak.lock())
                static_cast<UIDocumentPickerViewController*>(self.get())->finish(std::move(copies));
        });
    });
}

void UIDocumentPickerViewController::finish(std::vector<fs::path> picked)
{
    // The picker closes first; the delegate hears of the documents once it is gone, so that it may present something of
    // its own (an alert) from the same screen.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    const bool shared = !weak.expired();
    auto tell = [this, weak, shared, picked = std::move(picked)] {
        auto keep = weak.lock(); // the picker stays alive while its delegate hears from it
        if ((shared && !keep) || delegatePtr == nullptr)
            return;
        if (picked.empty())
            delegatePtr->documentPickerWasCancelled(this);
        else
            delegatePtr->documentPicker(this, picked);
    };
    if (presentingViewController() != nullptr)
        dismissViewControllerAnimated(true, std::move(tell));
    else
        tell();
}

#include "platform/ui/UIDocumentPickerViewController.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/AppFolders.h"
#include "platform/ui/DocumentTypes.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// The numbered folders this process made in the inbox and has not removed yet: the clean-up of earlier runs' leftovers
// keeps them. Made and listed under the lock.
std::mutex& liveSlotsLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::string>& liveSlots()
{
    static std::set<std::string> slots;
    return slots;
}

// A new, empty folder inside the inbox for one picked file, so the copy keeps the file's own name.
std::optional<fs::path> newInboxSlot()
{
    static std::atomic<unsigned> counter{0};
    const fs::path inbox = UIDocumentPickerViewController::inboxFolder();
    std::error_code ec;
    fs::create_directories(inbox, ec);
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::lock_guard<std::mutex> lock(liveSlotsLock());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = std::to_string(stamp) + "-" + std::to_string(counter++);
        if (fs::create_directory(inbox / name, ec) && !ec) {
            liveSlots().insert(name);
            return inbox / name;
        }
    }
    return std::nullopt;
}

// A file descriptor closed when it goes.
struct InboxFd {
    int fd = -1;
    explicit InboxFd(int f) : fd(f) {}
    InboxFd(const InboxFd&) = delete;
    InboxFd& operator=(const InboxFd&) = delete;
    ~InboxFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The inbox folder itself, opened only when it is a real folder (not a symbolic link to one elsewhere).
int openInbox()
{
    return ::open(UIDocumentPickerViewController::inboxFolder().c_str(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A folder named `name` in the folder `dir`, opened only when it is a real folder there.
int openFolderBelow(int dir, const char* name)
{
    return ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The names a folder holds (without "." and ".."); the folder's descriptor stays open.
std::vector<std::string> entriesOf(int dir)
{
    std::vector<std::string> names;
    const int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR* listing = ::fdopendir(copy);
    if (listing == nullptr) {
        ::close(copy);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing))
        if (!isDotOrDotDot(entry->d_name))
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    return names;
}

// Removes the entry `name` of the folder `dir`, a folder with all it holds. Everything is reached through descriptors
// of real folders, so a symbolic link (or a folder swapped for one meanwhile) is removed itself, never followed.
// Folders nested deeper than `depth` are left. True when the entry is gone.
bool removeEntryBelow(int dir, const char* name, int depth)
{
    if (::unlinkat(dir, name, 0) == 0 || errno == ENOENT)
        return true;
    if ((errno != EISDIR && errno != EPERM) || depth <= 0)
        return false;
    {
        const InboxFd folder(openFolderBelow(dir, name));
        if (folder.fd < 0)
            return errno == ENOENT;
        for (const std::string& inner : entriesOf(folder.fd))
            removeEntryBelow(folder.fd, inner.c_str(), depth - 1);
    }
    return ::unlinkat(dir, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// How deep a leftover of an earlier run is followed into (the picker makes a folder holding one file).
constexpr int kInboxDepth = 16;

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

// Removes the import copies among `paths` on the global queue (a large file takes a while to free).
void removeImportCopiesLater(std::vector<fs::path> paths)
{
    if (paths.empty())
        return;
    dispatch::globalQueue().async([paths = std::move(paths)] {
        for (const auto& path : paths)
            UIDocumentPickerViewController::removeImportCopy(path);
    });
}

} // namespace

void UIDocumentPickerDelegate::documentPicker(UIDocumentPickerViewController* controller, const fs::path& url)
{
    if (controller != nullptr && controller->documentPickerMode() == UIDocumentPickerModeImport)
        removeImportCopiesLater({url});
}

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

bool UIDocumentPickerViewController::removeImportCopy(const fs::path& copy)
{
    // Only INBOX/NUMBER/NAME, where INBOX is the inbox folder itself, however the path spells it.
    const std::string name = copy.filename().string();
    const std::string slot = copy.parent_path().filename().string();
    if (name.empty() || slot.empty() || isDotOrDotDot(name.c_str()) || isDotOrDotDot(slot.c_str()))
        return false;
    const InboxFd inbox(openInbox());
    if (inbox.fd < 0)
        return false;
    struct stat inboxInfo = {}, parentInfo = {};
    if (::fstat(inbox.fd, &inboxInfo) != 0 || ::stat(copy.parent_path().parent_path().c_str(), &parentInfo) != 0 ||
        inboxInfo.st_dev != parentInfo.st_dev || inboxInfo.st_ino != parentInfo.st_ino)
        return false;
    bool gone = false;
    {
        const InboxFd folder(openFolderBelow(inbox.fd, slot.c_str()));
        if (folder.fd < 0)
            return errno == ENOENT; // already gone; a link named like a slot is not followed
        gone = removeEntryBelow(folder.fd, name.c_str(), kInboxDepth);
    }
    // The numbered folder goes with its copy (only when nothing else is in it).
    if (gone && ::unlinkat(inbox.fd, slot.c_str(), AT_REMOVEDIR) == 0) {
        const std::lock_guard<std::mutex> lock(liveSlotsLock());
        liveSlots().erase(slot);
    }
    return gone;
}

void UIDocumentPickerViewController::removeInboxLeftovers()
{
    const InboxFd inbox(openInbox());
    if (inbox.fd < 0)
        return;
    std::vector<std::string> leftovers;
    {
        // Listed under the lock: a folder this process makes from now on is not among them.
        const std::lock_guard<std::mutex> lock(liveSlotsLock());
        for (std::string& entry : entriesOf(inbox.fd))
            if (liveSlots().count(entry) == 0)
                leftovers.push_back(std::move(entry));
    }
    for (const std::string& entry : leftovers)
        removeEntryBelow(inbox.fd, entry.c_str(), kInboxDepth);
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
            else
                removeImportCopiesLater(std::move(copies)); // nobody is left to be told of them
        });
    });
}

void UIDocumentPickerViewController::finish(std::vector<fs::path> picked)
{
    // The picker closes first; the delegate hears of the documents once it is gone, so that it may present something of
    // its own (an alert) from the same screen.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    const bool shared = !weak.expired();
    auto tell = [this, weak, shared, importing = mode == UIDocumentPickerModeImport, picked = std::move(picked)] {
        auto keep = weak.lock(); // the picker stays alive while its delegate hears from it
        if ((shared && !keep) || delegatePtr == nullptr) {
            // Import copies nobody is told of are not kept.
            if (importing)
                removeImportCopiesLater(picked);
            return;
        }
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

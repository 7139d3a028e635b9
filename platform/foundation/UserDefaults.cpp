#include "platform/foundation/UserDefaults.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileManager.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace fs = std::filesystem;

namespace
{

// Reads a whole regular file. nullopt when it does not exist; `failed` when it exists but cannot be read.
std::optional<std::string> readWholeFile(const fs::path& file, bool& failed)
{
    failed = false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failed = errno != ENOENT;
        return std::nullopt;
    }
    struct stat st = {};
    std::string bytes;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        failed = true;
        return std::nullopt;
    }
    // Sized by the file; reading stops at its end even if it grows meanwhile.
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

std::string timeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Moves a damaged settings file aside as <file>.damaged-<time> and says so in one line, ending with what the store
// does instead.
void keepDamagedAside(const fs::path& file, const std::string& error, const char* instead)
{
    fs::path aside = file;
    aside += ".damaged-" + timeStamp();
    for (int n = 1; fs::exists(aside) && n < 1000; ++n) {
        aside = file;
        aside += ".damaged-" + timeStamp() + "-" + std::to_string(n);
    }
    const bool kept = ::rename(file.c_str(), aside.c_str()) == 0;
    std::fprintf(stderr, "virelo: %s is damaged (%s); %s, %s\n", file.c_str(),
                 error.empty() ? "not a dictionary" : error.c_str(),
                 kept ? ("kept as " + aside.filename().string()).c_str() : "could not keep it aside", instead);
}

using DefaultsKeyPath = std::vector<std::string>;

// Adds to `out` the places below `at` where `after` differs from `before` (nullptr: no value). A dictionary that
// stays a dictionary differs entry by entry; any other value differs as a whole.
void collectChangedPaths(const PropertyValue* before, const PropertyValue* after, DefaultsKeyPath& at,
                         std::vector<DefaultsKeyPath>& out)
{
    const PropertyValue::Dictionary* beforeEntries = before != nullptr ? before->dictionaryIf() : nullptr;
    const PropertyValue::Dictionary* afterEntries = after != nullptr ? after->dictionaryIf() : nullptr;
    if (beforeEntries != nullptr && afterEntries != nullptr) {
        for (const auto& [key, value] : *afterEntries) {
            const auto was = beforeEntries->find(key);
            at.push_back(key);
            collectChangedPaths(was != beforeEntries->end() ? &was->second : nullptr, &value, at, out);
            at.pop_back();
        }
        for (const auto& entry : *beforeEntries) {
            if (afterEntries->count(entry.first) != 0)
                continue;
            at.push_back(entry.first);
            out.push_back(at);
            at.pop_back();
        }
        return;
    }
    if (before == nullptr && after == nullptr)
        return;
    if (before == nullptr || after == nullptr || !(*before == *after))
        out.push_back(at);
}

// Puts into `file` what `state` holds at `path`, or removes it there when `state` holds nothing. The walk goes down
// through dictionaries that both hold; where the file holds no dictionary on the way (the entry is gone, or is
// another value), the state's whole entry at that place goes in.
void applyChangedPath(PropertyValue::Dictionary& file, const PropertyValue::Dictionary& state,
                      const DefaultsKeyPath& path)
{
    PropertyValue::Dictionary* into = &file;
    const PropertyValue::Dictionary* from = &state;
    for (size_t i = 0; i < path.size(); ++i) {
        const std::string& key = path[i];
        const auto source = from->find(key);
        if (i + 1 < path.size() && source != from->end() && source->second.dictionaryIf() != nullptr) {
            const auto target = into->find(key);
            if (target != into->end() && target->second.dictionaryIf() != nullptr) {
                into = target->second.dictionaryIf();
                from = source->second.dictionaryIf();
                continue;
            }
        }
        if (source == from->end())
            into->erase(key);
        else
            (*into)[key] = source->second;
        return;
    }
}

// What a write merges into: the settings file as it stands now (empty when there is none). When it cannot be read or
// is damaged (kept aside, as when a store opens), the state given, which then replaces it whole.
PropertyValue::Dictionary settingsToMergeInto(const fs::path& file, const PropertyValue::Dictionary& state)
{
    bool failed = false;
    const auto text = readWholeFile(file, failed);
    if (!text)
        return failed ? state : PropertyValue::Dictionary();
    std::string error;
    auto parsed = PropertyValue::fromJson(*text, &error);
    if (parsed && parsed->dictionaryIf() != nullptr)
        return std::move(*parsed->dictionaryIf());
    keepDamagedAside(file, error, "saving the settings this program holds");
    return state;
}

// Holds, while it lives, the lock that keeps the merges of one settings file apart, between programs and between
// stores of one program: an exclusive flock on <file>.lock, a file that is never replaced (each write replaces the
// settings file by a new one, so a lock on it would not hold across writes). Where the lock file cannot be made or
// locked (a folder that cannot be written, where the write fails anyway), the merge goes ahead without it.
class DefaultsFileLock
{
public:
    explicit DefaultsFileLock(const fs::path& file)
    {
        fs::path lockFile = file;
        lockFile += ".lock";
        fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~DefaultsFileLock()
    {
        if (fd >= 0)
            ::close(fd); // releases the lock
    }
    DefaultsFileLock(const DefaultsFileLock&) = delete;
    DefaultsFileLock& operator=(const DefaultsFileLock&) = delete;

private:
    int fd = -1;
};

std::unique_ptr<UserDefaults>& standardSlot()
{
    static std::unique_ptr<UserDefaults> slot;
    return slot;
}

std::mutex& standardMutex()
{
    static std::mutex m;
    return m;
}

/// The background writes of every store, one after another, at background priority.
dispatch::Queue& backgroundWrites()
{
    static const std::shared_ptr<dispatch::Queue> queue = dispatch::createSerialQueue(
        "virelo.defaults.writes", &dispatch::globalQueue(dispatch::QueuePriority::Background));
    return *queue;
}

} // namespace

UserDefaults::UserDefaults(fs::path file) : path(std::move(file))
{
    std::lock_guard<std::mutex> lock(mutex);
    loadLocked();
}

UserDefaults::~UserDefaults()
{
    // A background write may not have run (the queues stop at exit) or may have failed: the values go now.
    std::lock_guard<std::mutex> lock(mutex);
    if (writes->due())
        writeLocked();
}

UserDefaults& UserDefaults::standard()
{
    std::lock_guard<std::mutex> lock(standardMutex());
    auto& slot = standardSlot();
    if (!slot)
        slot = std::make_unique<UserDefaults>(AppFolders::config(false) / "defaults.json");
    return *slot;
}

namespace
{

// Points the standard store at another file (empty: memory only) and reads it. The object stays, since callers may
// hold references to it.
void moveStandardTo(const fs::path& file)
{
    std::lock_guard<std::mutex> lock(standardMutex());
    auto& slot = standardSlot();
    if (!slot)
        slot = std::make_unique<UserDefaults>(fs::path());
    slot->reopenForTesting(file);
}

} // namespace

void UserDefaults::reopenForTesting(const fs::path& file)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (writes->due())
        writeLocked(); // into the file it was meant for
    writes->forget();
    path = file;
    registered.clear();
    loadLocked();
}

void UserDefaults::resetStandardForTesting()
{
    moveStandardTo(AppFolders::config(false) / "defaults.json");
}

void UserDefaults::detachStandardForTesting()
{
    moveStandardTo(fs::path());
}

void UserDefaults::loadLocked()
{
    values.clear();
    if (path.empty())
        return;
    bool failed = false;
    const auto text = readWholeFile(path, failed);
    if (!text) {
        if (failed)
            std::fprintf(stderr, "virelo: cannot read %s; using defaults\n", path.c_str());
        return;
    }
    std::string error;
    auto parsed = PropertyValue::fromJson(*text, &error);
    if (parsed && parsed->dictionaryIf() != nullptr) {
        values = std::move(*parsed->dictionaryIf());
        return;
    }
    // Damaged: keep it for inspection and start from the defaults.
    keepDamagedAside(path, error, "using defaults");
}

void UserDefaults::Writes::mark(const std::vector<KeyPath>& paths, uint64_t stateGeneration)
{
    std::lock_guard<std::mutex> lock(changesMutex);
    for (const KeyPath& path : paths)
        changed[path] = stateGeneration;
}

bool UserDefaults::Writes::due()
{
    std::lock_guard<std::mutex> lock(changesMutex);
    return !changed.empty();
}

void UserDefaults::Writes::forget()
{
    std::lock_guard<std::mutex> lock(changesMutex);
    changed.clear();
}

bool UserDefaults::Writes::write(const fs::path& file, const PropertyValue::Dictionary& state, uint64_t stateGeneration)
{
    std::lock_guard<std::mutex> lock(fileMutex);
    // The places this state holds the newest value of. A place changed again later waits for that later state (its
    // value here is older); nothing left means a later write has put this state's changes into the file already.
    std::vector<KeyPath> paths;
    {
        std::lock_guard<std::mutex> changesLock(changesMutex);
        for (const auto& [place, changedIn] : changed)
            if (changedIn <= stateGeneration)
                paths.push_back(place);
    }
    if (paths.empty())
        return true;
    if (file.has_parent_path())
        AppFolders::ensurePrivateDirectory(file.parent_path());
    bool written = false;
    int cause = 0;
    {
        // Read, merge and replace while no other store merges: what another program stored in between stays.
        const DefaultsFileLock fileLock(file);
        PropertyValue::Dictionary merged = settingsToMergeInto(file, state);
        for (const KeyPath& place : paths)
            applyChangedPath(merged, state, place);
        written = writeFileAtomically(file, PropertyValue(merged).toJson(true) + "\n");
        cause = errno;
    }
    if (!written) {
        // The file keeps what it held, and the changes stay for the next write. Said once until a write succeeds
        // again: the writes after this one (every change, and the retries) would only say it again.
        if (!failureTold)
            std::fprintf(stderr, "virelo: cannot save the settings in %s: %s\n", file.c_str(), std::strerror(cause));
        failureTold = true;
        return false;
    }
    failureTold = false;
    std::lock_guard<std::mutex> changesLock(changesMutex);
    for (const KeyPath& place : paths)
        if (const auto it = changed.find(place); it != changed.end() && it->second <= stateGeneration)
            changed.erase(it);
    return true;
}

bool UserDefaults::writeLocked()
{
    return path.empty() || writes->write(path, values, generation);
}

void UserDefaults::markLocked(const std::vector<KeyPath>& paths)
{
    ++generation;
    if (!path.empty()) // memory only: nothing to write
        writes->mark(paths, generation);
}

std::optional<PropertyValue> UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = values.find(key); it != values.end())
        return it->second;
    if (auto it = registered.find(key); it != registered.end())
        return it->second;
    return std::nullopt;
}

void UserDefaults::setObject(PropertyValue value, const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex);
    const std::vector<KeyPath> paths = applyLocked({{key, std::move(value)}});
    // Storing the value a key already holds changes nothing on disk: no write (each write is an fsync), unless an
    // earlier change is still to be written.
    if (paths.empty() && !writes->due())
        return;
    markLocked(paths);
    writeLocked();
}

std::vector<UserDefaults::KeyPath> UserDefaults::applyLocked(const PropertyValue::Dictionary& changes)
{
    std::vector<KeyPath> paths;
    for (const auto& [key, value] : changes) {
        const auto it = values.find(key);
        KeyPath at{key};
        const size_t before = paths.size();
        collectChangedPaths(it != values.end() ? &it->second : nullptr, value.isNull() ? nullptr : &value, at, paths);
        if (paths.size() == before)
            continue;
        if (value.isNull())
            values.erase(key);
        else
            values[key] = value;
    }
    return paths;
}

void UserDefaults::setObjectsInBackground(const PropertyValue::Dictionary& changes)
{
    std::lock_guard<std::mutex> lock(mutex);
    const std::vector<KeyPath> paths = applyLocked(changes);
    if ((paths.empty() && !writes->due()) || path.empty())
        return;
    markLocked(paths);
    // The state is taken now, so the write holds these values whatever changes later; a place changed again before
    // the write runs is left to the later state's write.
    backgroundWrites().async([writes = writes, file = path, state = values, stateGeneration = generation] {
        writes->write(file, state, stateGeneration);
    });
}

void UserDefaults::waitForBackgroundWritesForTesting()
{
    backgroundWrites().sync([] {});
}

namespace
{
struct WritesHold {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool blocking = false; ///< the queue runs the holding task
};

WritesHold& writesHold()
{
    static WritesHold hold;
    return hold;
}
} // namespace

void UserDefaults::holdBackgroundWritesForTesting(bool hold)
{
    WritesHold& h = writesHold();
    std::unique_lock<std::mutex> lock(h.mutex);
    if (hold == h.held)
        return;
    h.held = hold;
    if (!hold) {
        h.changed.notify_all();
        return;
    }
    // A task that keeps the writes' queue busy until the hold is released; it has started when this returns.
    backgroundWrites().async([&h] {
        std::unique_lock<std::mutex> inner(h.mutex);
        h.blocking = true;
        h.changed.notify_all();
        h.changed.wait(inner, [&h] { return !h.held; });
        h.blocking = false;
    });
    h.changed.wait(lock, [&h] { return h.blocking; });
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    setObject(PropertyValue(), key);
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    const auto v = objectForKey(key);
    return v ? v->toBool().value_or(false) : false;
}

int64_t UserDefaults::integerForKey(const std::string& key) const
{
    const auto v = objectForKey(key);
    return v ? v->toInteger().value_or(0) : 0;
}

double UserDefaults::doubleForKey(const std::string& key) const
{
    const auto v = objectForKey(key);
    return v ? v->toDouble().value_or(0.0) : 0.0;
}

float UserDefaults::floatForKey(const std::string& key) const
{
    return static_cast<float>(doubleForKey(key));
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    const auto v = objectForKey(key);
    return v ? v->toString() : std::nullopt;
}

std::optional<PropertyValue::Data> UserDefaults::dataForKey(const std::string& key) const
{
    const auto v = objectForKey(key);
    if (v && v->dataIf() != nullptr)
        return *v->dataIf();
    return std::nullopt;
}

std::optional<PropertyValue::Array> UserDefaults::arrayForKey(const std::string& key) const
{
    const auto v = objectForKey(key);
    if (v && v->arrayIf() != nullptr)
        return *v->arrayIf();
    return std::nullopt;
}

std::optional<PropertyValue::Dictionary> UserDefaults::dictionaryForKey(const std::string& key) const
{
    const auto v = objectForKey(key);
    if (v && v->dictionaryIf() != nullptr)
        return *v->dictionaryIf();
    return std::nullopt;
}

void UserDefaults::setBool(bool value, const std::string& key)
{
    setObject(PropertyValue(value), key);
}

void UserDefaults::setInteger(int64_t value, const std::string& key)
{
    setObject(PropertyValue(value), key);
}

void UserDefaults::setDouble(double value, const std::string& key)
{
    setObject(PropertyValue(value), key);
}

void UserDefaults::setFloat(float value, const std::string& key)
{
    setObject(PropertyValue(static_cast<double>(value)), key);
}

void UserDefaults::registerDefaults(const PropertyValue::Dictionary& defaults)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [key, value] : defaults)
        registered[key] = value;
}

bool UserDefaults::synchronize()
{
    std::lock_guard<std::mutex> lock(mutex);
    return writes->due() ? writeLocked() : true;
}

PropertyValue::Dictionary UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard<std::mutex> lock(mutex);
    PropertyValue::Dictionary out = registered;
    for (const auto& [key, value] : values)
        out[key] = value;
    return out;
}

} // namespace platform

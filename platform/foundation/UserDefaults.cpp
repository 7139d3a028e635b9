#include "platform/foundation/UserDefaults.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/FileManager.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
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

// What `state` holds at `path` (nullptr: nothing, also where it holds no dictionary on the way).
const PropertyValue* valueAt(const PropertyValue::Dictionary& state, const DefaultsKeyPath& path)
{
    const PropertyValue::Dictionary* from = &state;
    const PropertyValue* value = nullptr;
    for (const std::string& key : path) {
        if (from == nullptr)
            return nullptr;
        const auto found = from->find(key);
        if (found == from->end())
            return nullptr;
        value = &found->second;
        from = value->dictionaryIf();
    }
    return value;
}

// Puts into `file` what `state` holds at `path`, or removes it there when `state` holds nothing. Only that place
// changes: where the file holds no dictionary on the way (another program removed it, or stored another value
// there), a value goes into new dictionaries made on the way, alone (never the state's copy of the rest of them,
// which would put back what the other program removed), and a removal has nothing to remove.
void applyChangedPath(PropertyValue::Dictionary& file, const PropertyValue::Dictionary& state,
                      const DefaultsKeyPath& path)
{
    const PropertyValue* value = valueAt(state, path);
    PropertyValue::Dictionary* into = &file;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        auto target = into->find(path[i]);
        if (target == into->end() || target->second.dictionaryIf() == nullptr) {
            if (value == nullptr)
                return;
            target = into->insert_or_assign(path[i], PropertyValue(PropertyValue::Dictionary())).first;
        }
        into = target->second.dictionaryIf();
    }
    if (value == nullptr)
        into->erase(path.back());
    else
        (*into)[path.back()] = *value;
}

// Removes the temporary files that writes of this settings file left when their process was killed between making
// one and renaming it (<file>.tmp-<pid>-<n>, named by writeFileAtomically), once that process no longer runs. Called
// while the lock is held, when no program that takes it is between the two steps; the process test keeps the files
// of a program that runs anyway (one that could not make the lock file writes without it).
void removeLeftoverTemporaryFiles(const fs::path& file)
{
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = file.filename().string() + ".tmp-";
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // <pid>-<n>, both numbers.
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        const auto digits = [](const std::string& text) {
            return !text.empty() && text.size() <= 18 &&
                   std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (dash == std::string::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)))
            continue;
        const long long pid = std::stoll(rest.substr(0, dash));
        if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid())
            continue;
        // Gone (ESRCH); any other answer (it runs, or belongs to another user) keeps the file.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        struct stat st = {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(it->path().c_str());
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

namespace
{

// The places as a person reads them: each key once, the entries changed below it in parentheses
// ("EQ:Switch, Virelo Settings (Repeat, Song Order)").
std::string describePlaces(const std::map<DefaultsKeyPath, uint64_t>& places)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> keys;
    for (const auto& entry : places) {
        const DefaultsKeyPath& place = entry.first;
        if (place.empty())
            continue;
        if (keys.empty() || keys.back().first != place.front())
            keys.push_back({place.front(), {}});
        if (place.size() > 1) {
            std::string below;
            for (size_t i = 1; i < place.size(); ++i)
                below += (i > 1 ? " / " : "") + place[i];
            keys.back().second.push_back(std::move(below));
        }
    }
    std::string text;
    for (const auto& [key, below] : keys) {
        text += (text.empty() ? "" : ", ") + key;
        for (size_t i = 0; i < below.size(); ++i)
            text += (i == 0 ? " (" : ", ") + below[i] + (i + 1 == below.size() ? ")" : "");
    }
    return text;
}

} // namespace

bool UserDefaults::Writes::write(const fs::path& file, const PropertyValue::Dictionary& state, uint64_t stateGeneration,
                                 bool exitSave)
{
    // The exit save ahead writes these changes with the others, after one wait for the lock.
    if (!exitSave && exitSaveAhead.load())
        return false;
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
    FileLock::Outcome lockOutcome = FileLock::Outcome::Unavailable;
    // The exit save waits the whole bound again, also once the program is ending: a holder stopped for a moment must
    // not cost the changes of a run. The other writes give up as the program ends, leaving their changes to it.
    const double patience = lockGivenUp && !exitSave ? kLockRetrySeconds : kLockWaitSeconds;
    int cause = 0;
    {
        // Read, merge and replace while no other store merges: what another program stored in between stays. The
        // lock keeps the merges of one settings file apart, between programs and between stores of one program. It is
        // taken on <file>.lock, a file that is never replaced (each write replaces the settings file by a new one, so
        // a lock on it would not hold across writes). Where the lock file cannot be made or locked (a folder that
        // cannot be written, where the write fails anyway), the merge goes ahead without it.
        const FileLock fileLock(fs::path(file) += ".lock", patience, FileLock::Links::Follow,
                                exitSave ? FileLock::WhileEnding::Wait : FileLock::WhileEnding::GiveUp);
        lockOutcome = fileLock.outcome();
        lockGivenUp = lockOutcome == FileLock::Outcome::TooLong || lockOutcome == FileLock::Outcome::Ending;
        if (!lockGivenUp) {
            if (fileLock.isHeld())
                removeLeftoverTemporaryFiles(file);
            PropertyValue::Dictionary merged = settingsToMergeInto(file, state);
            for (const KeyPath& place : paths)
                applyChangedPath(merged, state, place);
            written = writeFileAtomically(file, PropertyValue(merged).toJson(true) + "\n");
            cause = errno;
        }
    }
    if (!written) {
        // The file keeps what it held, and the changes stay for the next write. A write during the run says so, once
        // until a write succeeds again: the writes after it (every change, and the retries) would only say it again.
        // One that gave up because the program is ending says nothing: the save as it ends follows, and tells what it
        // could not save, naming what is lost with the program's end.
        if (!exitSave && lockOutcome == FileLock::Outcome::Ending)
            return false;
        std::string outcome = "; the changes are kept for a later save";
        if (exitSave) {
            std::lock_guard<std::mutex> changesLock(changesMutex);
            outcome = "; not saved: " + describePlaces(changed);
        }
        if (!failureTold || exitSave) {
            if (lockOutcome == FileLock::Outcome::TooLong)
                std::fprintf(stderr,
                             "virelo: cannot save the settings in %s: another program has held %s.lock for %g s%s\n",
                             file.c_str(), file.c_str(), patience, outcome.c_str());
            else if (lockOutcome == FileLock::Outcome::Ending)
                std::fprintf(
                    stderr,
                    "virelo: cannot save the settings in %s: a signal came while another program held %s.lock%s\n",
                    file.c_str(), file.c_str(), outcome.c_str());
            else
                std::fprintf(stderr, "virelo: cannot save the settings in %s: %s%s\n", file.c_str(),
                             std::strerror(cause), outcome.c_str());
        }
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

void UserDefaults::setObject(PropertyValue value, const std::string& key, const std::vector<KeyPath>& alsoWritten)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<KeyPath> paths = applyLocked({{key, std::move(value)}});
    paths.insert(paths.end(), alsoWritten.begin(), alsoWritten.end());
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

void UserDefaults::setObjectsInBackground(const PropertyValue::Dictionary& changes,
                                          const std::vector<KeyPath>& alsoWritten)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<KeyPath> paths = applyLocked(changes);
    paths.insert(paths.end(), alsoWritten.begin(), alsoWritten.end());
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

void UserDefaults::beginExitSave()
{
    writes->exitSaveAhead.store(true);
    // A write that waits for the lock now gives up at once: the end costs the exit save's one wait at most.
    FileLock::programEnding();
}

bool UserDefaults::synchronizeBeforeExit()
{
    // What was handed to the background writes is in the store's values already: its writes leave the file to
    // this one while the exit save is ahead.
    backgroundWrites().sync([] {});
    std::lock_guard<std::mutex> lock(mutex);
    const bool written = path.empty() || !writes->due() || writes->write(path, values, generation, true);
    writes->exitSaveAhead.store(false);
    return written;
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

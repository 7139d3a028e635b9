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
    if (backgroundWriteDueLocked())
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
    if (backgroundWriteDueLocked())
        writeLocked(); // into the file it was meant for
    path = file;
    registered.clear();
    dirty = false;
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
    fs::path aside = path;
    aside += ".damaged-" + timeStamp();
    for (int n = 1; fs::exists(aside) && n < 1000; ++n) {
        aside = path;
        aside += ".damaged-" + timeStamp() + "-" + std::to_string(n);
    }
    const bool kept = ::rename(path.c_str(), aside.c_str()) == 0;
    std::fprintf(stderr, "virelo: %s is damaged (%s); %s, using defaults\n", path.c_str(),
                 error.empty() ? "not a dictionary" : error.c_str(),
                 kept ? ("kept as " + aside.filename().string()).c_str() : "could not keep it aside");
}

bool UserDefaults::Writes::write(const fs::path& file, const std::string& text, uint64_t stateGeneration)
{
    std::lock_guard<std::mutex> lock(fileMutex);
    // A newer state is in the file already: this older one must not replace it.
    if (stateGeneration <= writtenGeneration.load(std::memory_order_relaxed))
        return true;
    if (file.has_parent_path())
        AppFolders::ensurePrivateDirectory(file.parent_path());
    if (!writeFileAtomically(file, text)) {
        // The file keeps what it held. Said once until a write succeeds again: the writes after this one (every
        // change, and the retries) would only say it again.
        if (!failureTold)
            std::fprintf(stderr, "virelo: cannot save the settings in %s: %s\n", file.c_str(), std::strerror(errno));
        failureTold = true;
        return false;
    }
    failureTold = false;
    writtenGeneration.store(stateGeneration, std::memory_order_release);
    return true;
}

bool UserDefaults::writeLocked()
{
    if (path.empty()) {
        dirty = false; // memory only
        backgroundGeneration = 0;
        return true;
    }
    dirty = !writes->write(path, PropertyValue(values).toJson(true) + "\n", ++generation);
    return !dirty;
}

bool UserDefaults::backgroundWriteDueLocked() const
{
    return backgroundGeneration > writes->writtenGeneration.load(std::memory_order_acquire);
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
    if (value.isNull()) {
        if (values.erase(key) == 0 && !dirty)
            return;
    } else {
        // Storing the value a key already holds changes nothing on disk: no write (each write is an fsync).
        auto it = values.find(key);
        if (it != values.end() && it->second == value && !dirty)
            return;
        values[key] = std::move(value);
    }
    writeLocked();
}

bool UserDefaults::applyLocked(const PropertyValue::Dictionary& changes)
{
    bool changed = false;
    for (const auto& [key, value] : changes) {
        if (value.isNull()) {
            changed = values.erase(key) > 0 || changed;
            continue;
        }
        auto it = values.find(key);
        if (it != values.end() && it->second == value)
            continue;
        values[key] = value;
        changed = true;
    }
    return changed;
}

void UserDefaults::setObjectsInBackground(const PropertyValue::Dictionary& changes)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!applyLocked(changes) && !dirty)
        return;
    if (path.empty()) {
        dirty = false; // memory only
        return;
    }
    // The state is taken now, so the write holds these values whatever changes later; a later state written
    // first makes this write do nothing.
    backgroundGeneration = ++generation;
    dirty = false;
    backgroundWrites().async([writes = writes, file = path, text = PropertyValue(values).toJson(true) + "\n",
                              state = backgroundGeneration] { writes->write(file, text, state); });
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
    std::lock_guard<std::mutex> lock(mutex);
    if (values.erase(key) > 0 || dirty)
        writeLocked();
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
    return dirty || backgroundWriteDueLocked() ? writeLocked() : true;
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

#pragma once
// The user defaults: a typed key-value store kept as JSON in $XDG_CONFIG_HOME/virelo/defaults.json. Every change
// is written at once, atomically (temporary file in the same folder, fsync, rename), so a killed process leaves
// either the old or the new file; setObjectsInBackground leaves that write to a background queue. A write that
// fails (a full disk) leaves the file as it was and says so in one line on stderr. A damaged file
// is kept aside as defaults.json.damaged-<time> and the store starts empty, with one line on stderr. Missing keys
// read as the registered defaults, then as false, 0, 0.0 or nullopt. Thread-safe.
#include "platform/foundation/PropertyValue.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform
{

class UserDefaults
{
public:
    /// A store on the given file, read at once (tests and tools; the application uses standard()). An empty
    /// path keeps the values in memory only.
    explicit UserDefaults(std::filesystem::path file);
    /// Writes what a background write has not yet written.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    /// The application's store, on $XDG_CONFIG_HOME/virelo/defaults.json, read on first use.
    static UserDefaults& standard();
    /// Reads the standard store again from the file under the current XDG_CONFIG_HOME, forgetting registered
    /// defaults (tests).
    static void resetStandardForTesting();
    /// Empties the standard store and keeps it in memory only, reading and writing no file (tests that leave a
    /// temporary XDG tree, so that later ones never touch the user's own file).
    static void detachStandardForTesting();

    /// The stored value, else the registered default, else nullopt.
    std::optional<PropertyValue> objectForKey(const std::string& key) const;
    /// Stores a value (a null value removes the key) and writes the file; storing the value a key already holds
    /// writes nothing.
    void setObject(PropertyValue value, const std::string& key);
    /// Stores several values at once (a null value removes its key); when any changed, the file is written once,
    /// on a background queue, so the caller does not wait for the disk. The values read back at once, and a later
    /// write of the store never loses to an earlier one that finishes after it. synchronize() and the store's end
    /// write whatever such a write has not yet put into the file.
    void setObjectsInBackground(const PropertyValue::Dictionary& changes);
    void removeObjectForKey(const std::string& key);

    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    /// A string as stored, a number as text; nullopt for other types.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<PropertyValue::Data> dataForKey(const std::string& key) const;
    std::optional<PropertyValue::Array> arrayForKey(const std::string& key) const;
    std::optional<PropertyValue::Dictionary> dictionaryForKey(const std::string& key) const;

    void setBool(bool value, const std::string& key);
    void setInteger(int64_t value, const std::string& key);
    void setDouble(double value, const std::string& key);
    void setFloat(float value, const std::string& key);

    /// Values read for keys that are not stored; never written to the file. Later registrations win.
    void registerDefaults(const PropertyValue::Dictionary& defaults);

    /// Writes the file when a previous write failed or a background write is still due; true when the file holds
    /// every value.
    bool synchronize();

    /// Every stored value merged over the registered defaults.
    PropertyValue::Dictionary dictionaryRepresentation() const;

    const std::filesystem::path& filePath() const { return path; }

    /// Moves the store to another file (empty: memory only) and reads it; registered defaults are forgotten.
    void reopenForTesting(const std::filesystem::path& file);
    /// Returns once every background write handed over so far has run (tests).
    static void waitForBackgroundWritesForTesting();
    /// While held, no background write runs (they wait their turn); returns once the hold is in place (tests).
    static void holdBackgroundWritesForTesting(bool hold);

private:
    /// The file writes of one store, shared with the background writes still under way (they may outlive it).
    struct Writes {
        std::mutex fileMutex;                       ///< one write of the file at a time
        std::atomic<uint64_t> writtenGeneration{0}; ///< the newest state in the file (changed under fileMutex)
        bool failureTold = false;                   ///< the last write failed and said so (under fileMutex)
        /// Writes one state unless a newer one is in the file already; false when the write failed, which is said
        /// in one line on stderr, naming the file and the reason, unless the write before failed too.
        bool write(const std::filesystem::path& file, const std::string& text, uint64_t generation);
    };

    void loadLocked();
    bool applyLocked(const PropertyValue::Dictionary& changes);
    bool writeLocked();
    /// True while the state given to the last background write is not in the file (not yet, or it failed).
    bool backgroundWriteDueLocked() const;

    std::filesystem::path path;
    mutable std::mutex mutex;
    PropertyValue::Dictionary values;
    PropertyValue::Dictionary registered;
    bool dirty = false;
    uint64_t generation = 0;           ///< numbers each state handed to a write, newest last (under mutex)
    uint64_t backgroundGeneration = 0; ///< the state the last background write was given (under mutex)
    std::shared_ptr<Writes> writes = std::make_shared<Writes>();
};

} // namespace platform

#pragma once
// The user defaults: a typed key-value store kept as JSON in $XDG_CONFIG_HOME/virelo/defaults.json, a file that
// several programs (the window, the command-line player) use at once. Each program reads the file when its store
// opens and from then on keeps its own values; a write puts into the file only what this program changed, merged
// into the file as it stands at that moment, so that it never puts back its old copy of what another program
// stored meanwhile. A change is a key stored with a value other than the one the program holds (the value it read,
// or stored itself), or a key removed; a dictionary that stays a dictionary changes entry by entry (its entries
// merge the same way), any other value as a whole. An entry merged into a dictionary that another program removed
// meanwhile goes into a new one, alone. A caller may name places that a write takes from this program's values
// whether or not they changed (a record several entries make up together, which must never mix two programs'
// copies). The merge reads the file again and replaces it under an advisory lock on a lock file beside it
// (defaults.json.lock: the file itself is replaced by every write), so two programs' merges never interleave.
// What another program stores is not read back into a running store.
//
// Every change is written at once, atomically (temporary file in the same folder, fsync, rename), so a killed process
// leaves either the old or the new file; the temporary files of a process killed before its rename are removed by
// the next write of any program once that process no longer runs. setObjectsInBackground leaves that write to a
// background queue. A write that fails (a full disk) leaves the file as it was, keeps the changes for a later write
// and says so in one line on stderr. So does a write that finds the lock held for longer than kLockWaitSeconds (a
// program stopped while it merges: Ctrl-Z, a debugger). A write gives up at once, saying nothing, once the program is
// ending (FileLock::programEnding, FileLock::signalArrived, beginExitSave): the save as the program ends
// (synchronizeBeforeExit) then writes its changes with the others, in the program's one wait for the lock of its end,
// and names what it could not save. A damaged file is kept aside as defaults.json.damaged-<time>,
// with one line on stderr: when the store opens, it then starts empty; when a write finds it, the file is written anew
// from all this program holds. A file that cannot be read when a write merges is replaced the same way. Missing keys
// read as the registered defaults, then as false, 0, 0.0 or nullopt. Thread-safe.
#include "platform/foundation/PropertyValue.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform
{

class UserDefaults
{
public:
    /// Where a value sits: a key, then the entries of the dictionaries below it.
    using KeyPath = std::vector<std::string>;

    /// The longest a write waits for another program's merge to let the lock go. After a write gave up waiting, the
    /// next ones of the store wait kLockRetrySeconds only, until one gets the lock: a program stopped while it holds
    /// it would otherwise cost every write of this one the whole wait (several are made as a program ends).
    static constexpr double kLockWaitSeconds = 5.0;
    static constexpr double kLockRetrySeconds = 0.25;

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
    /// writes nothing. The places in `alsoWritten` go into the file from this store's values (removed there where the
    /// store holds nothing) whether or not they changed, and make the call write.
    void setObject(PropertyValue value, const std::string& key, const std::vector<KeyPath>& alsoWritten = {});
    /// Stores several values at once (a null value removes its key); when any changed, the file is written once,
    /// on a background queue, so the caller does not wait for the disk. The values read back at once, and a later
    /// write of the store never loses to an earlier one that finishes after it. synchronize() and the store's end
    /// write whatever such a write has not yet put into the file. `alsoWritten` as for setObject.
    void setObjectsInBackground(const PropertyValue::Dictionary& changes, const std::vector<KeyPath>& alsoWritten = {});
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

    /// The program is about to end and saves what it holds: it is ending (FileLock::programEnding), so a write that
    /// waits for the lock gives up at once, and until synchronizeBeforeExit writes only store their changes (the file
    /// is left to that one write), so that the end costs one wait for the lock at most.
    void beginExitSave();
    /// The save as the program ends: once the background writes handed over so far have run, writes what is not yet
    /// in the file, waiting for the lock for the whole kLockWaitSeconds whatever earlier writes met and although the
    /// program is ending (a program stopped only for a moment while it held it, by Ctrl-Z or a debugger, then costs
    /// nothing); a signal that comes meanwhile ends the wait. When the changes still cannot be written, one line on
    /// stderr names each of them as not saved. Ends beginExitSave's hold.
    bool synchronizeBeforeExit();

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
        std::mutex fileMutex;     ///< one write of the file at a time
        bool failureTold = false; ///< the last write failed and said so (under fileMutex)
        bool lockGivenUp = false; ///< the last wait for the lock gave up (under fileMutex)
        /// Between beginExitSave and synchronizeBeforeExit: the writes but the exit save's leave the file alone.
        std::atomic<bool> exitSaveAhead{false};
        std::mutex changesMutex; ///< guards changed; never held while the disk is used
        /// The places this program changed that are not yet in the file, each with the newest state that changed it.
        std::map<KeyPath, uint64_t> changed;

        void mark(const std::vector<KeyPath>& paths, uint64_t generation);
        /// Some change is not yet in the file.
        bool due();
        /// Forgets the changes not yet written (the store moves to another file).
        void forget();
        /// Merges the changes made up to the given state into the file, taking their values from that state, unless
        /// later writes put them there already; false when the write failed or the lock stayed held, which is said in
        /// one line on stderr, naming the file and the reason, unless the write before failed too. The changes stay
        /// for the next write.
        bool write(const std::filesystem::path& file, const PropertyValue::Dictionary& state, uint64_t generation,
                   bool exitSave = false);
    };

    void loadLocked();
    /// Stores the changes in memory; returns where the values changed.
    std::vector<KeyPath> applyLocked(const PropertyValue::Dictionary& changes);
    /// Numbers a new state holding the changes at these places, and notes them for the writes.
    void markLocked(const std::vector<KeyPath>& paths);
    bool writeLocked();

    std::filesystem::path path;
    mutable std::mutex mutex;
    PropertyValue::Dictionary values;
    PropertyValue::Dictionary registered;
    uint64_t generation = 0; ///< numbers each state whose changes are handed to a write, newest last (under mutex)
    std::shared_ptr<Writes> writes = std::make_shared<Writes>();
};

} // namespace platform

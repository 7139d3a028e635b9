#pragma once
// The local stand-in for the backend and analytics clients: records are kept in an SQLite database, one table
// per record kind, until an uploader drains them. Nothing here reaches the network.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

/// A field value: the null object, a text or a whole number.
using OutboxValue = std::variant<std::monostate, std::string, int64_t>;

/// One field of a record, in the order the record sets them.
struct OutboxField {
    std::string key;
    OutboxValue value;
};

/// One stored record as read back: its kind, its sequence number, when it was stored and its fields.
struct OutboxRecord {
    std::string kind;
    int64_t sequence = 0;
    std::string createdAt; // UTC, ISO 8601
    std::vector<OutboxField> fields;
};

class ServiceOutbox
{
public:
    /// Records kept per kind; older ones are dropped first, so nothing grows without bound.
    static constexpr int64_t maxRecordsPerKind = 1000;

    /// Opens (creating when needed) the database at path, in WAL mode. Check isOpen().
    explicit ServiceOutbox(const std::filesystem::path& path);
    ~ServiceOutbox();
    ServiceOutbox(const ServiceOutbox&) = delete;
    ServiceOutbox& operator=(const ServiceOutbox&) = delete;

    bool isOpen() const { return db != nullptr; }
    const std::filesystem::path& path() const { return file; }

    /// Stores one record of the given kind. Kinds and keys are names of letters, digits and '_' that start with
    /// a letter (at most 64 characters); anything else is refused. New keys add columns. Thread-safe.
    bool save(const std::string& kind, const std::vector<OutboxField>& fields);

    /// The identifier of this installation, made once and kept in the database (empty when it is not open).
    std::string installationId();

    /// Every stored kind, sorted.
    std::vector<std::string> kinds();
    /// The records of one kind, oldest first; only the fields that were set on each.
    std::vector<OutboxRecord> records(const std::string& kind);
    /// Removes the records of one kind up to and including a sequence number (for an uploader).
    bool removeThrough(const std::string& kind, int64_t sequence);

    /// Writes every record as one JSON object per line, kinds in order, oldest first.
    void print(std::ostream& out);

    /// True for a usable kind or key name.
    static bool isValidName(const std::string& name);

private:
    bool ensureTable(const std::string& kind, const std::vector<OutboxField>& fields);
    std::vector<std::string> columnsOf(const std::string& kind);
    bool exec(const char* sql);

    std::filesystem::path file;
    sqlite3* db = nullptr;
    std::mutex mutex;
};

/// The time zone name of this machine ("Europe/Paris"): TZ, else /etc/timezone, else the zone that
/// /etc/localtime links to; empty when none is known.
std::string currentTimeZoneName();

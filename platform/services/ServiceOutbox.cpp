/*
 * Stores records in a local SQLite file with one table per kind, so that they survive restarts
 * until they are removed. Saving adds a missing table or column, inserts the row and trims the
 * oldest rows in a single transaction. Rows are read back in sequence order and can be removed up
 * to a given sequence. If the database could not be opened, the handle stays null and the public
 * operations return false or empty results. The mutex is taken by the public operations; the
 * private helpers rely on their caller holding it.
 */
#include "platform/services/ServiceOutbox.h"

#include "platform/foundation/JsonString.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <system_error>

namespace
{

// The leading underscore keeps these names apart from callers' names: isValidName demands a letter
// first, so no kind or field can collide with them.
const char* const installationTable = "_Installation";
const char* const sequenceColumn = "_seq";
const char* const createdColumn = "_createdAt";

std::string quoted(const std::string& name)
{
    // Names are checked by isValidName (or are our own constants), so they hold no quote character.
    return "\"" + name + "\"";
}

// Finalizes a prepared statement when it goes out of scope.
struct OutboxStatement {
    sqlite3_stmt* stmt = nullptr;
    OutboxStatement(sqlite3* db, const std::string& sql)
    {
        // A statement that cannot be prepared, for example because its table does not exist,
        // leaves a null pointer; callers test for it through the bool conversion, and finalizing
        // null does nothing.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            stmt = nullptr;
    }
    ~OutboxStatement() { sqlite3_finalize(stmt); }
    OutboxStatement(const OutboxStatement&) = delete;
    OutboxStatement& operator=(const OutboxStatement&) = delete;
    explicit operator bool() const { return stmt != nullptr; }
};

std::string utcNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

std::string newInstallationId()
{
    // A random (version 4) UUID.
    std::random_device device;
    std::array<uint8_t, 16> bytes{};
    for (auto& b : bytes)
        b = static_cast<uint8_t>(device());
    // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 become the
    // variant, binary 10. For example, 0xAB in byte 6 turns into 0x4B, and 0xFF in byte 8 into
    // 0xBF.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 hex digits, 36 characters in
        // all.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0x0F];
    }
    return text;
}

bool isDamagedDatabaseError(int code)
{
    // SQLite's extended result codes keep the primary code in the low byte: 779 (a corrupt index)
    // is 3 * 256 + 11, and 11 is SQLITE_CORRUPT.
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

} // namespace

// Table and column names cannot be bound as parameters and are pasted into the SQL text, so only
// ASCII letters, digits and underscores pass, with a letter first and at most 64 characters. Wider
// rules would also break quoted, which does no escaping.
bool ServiceOutbox::isValidName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!isLetter(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

ServiceOutbox::ServiceOutbox(const std::filesystem::path& path) : file(path)
{
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    // The second attempt happens only after a damaged file was moved away. Every other failure
    // leaves the loop with a null handle.
    for (int attempt = 0; attempt < 2 && db == nullptr; ++attempt) {
        // The records hold titles and device names: readable by the user only. SQLite gives its journal files
        // the database file's mode, so creating that file first is enough.
        if (const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0)
            ::close(fd);
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and it has to be closed
            // too.
            sqlite3_close(db);
            db = nullptr;
            break;
        }
        // Lets a statement wait up to two seconds for a lock held by another connection before it
        // fails as busy.
        sqlite3_busy_timeout(db, 2000);
        char* error = nullptr;
        // Opening alone does not read the file's content, so a damaged database first shows itself
        // here.
        const int rc = sqlite3_exec(db,
                                    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                    "CREATE TABLE IF NOT EXISTS \"_Installation\" (installationId TEXT NOT NULL);",
                                    nullptr, nullptr, &error);
        sqlite3_free(error);
        if (rc == SQLITE_OK)
            break;
        sqlite3_close(db);
        db = nullptr;
        if (attempt > 0 || !isDamagedDatabaseError(rc))
            break;
        // A damaged file is set aside, not deleted, and a fresh outbox takes its place.
        std::filesystem::path aside = path;
        aside += ".damaged-" + std::to_string(std::time(nullptr));
        std::filesystem::rename(path, aside, ec);
        // These files belong to the database that was moved away; a leftover write-ahead log must
        // not sit beside the fresh one. Removing a file that does not exist is not an error.
        for (const char* suffix : {"-wal", "-shm"}) {
            std::filesystem::path extra = path;
            extra += suffix;
            std::filesystem::remove(extra, ec);
        }
        if (ec)
            break;
    }
}

ServiceOutbox::~ServiceOutbox()
{
    // Closing a null handle does nothing, so an outbox that never opened needs no test here.
    sqlite3_close(db);
}

bool ServiceOutbox::exec(const char* sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

// Column 1 of each table_info row is the column's name. A table that does not exist gives no rows,
// hence an empty list, and records takes that to mean an unknown kind.
std::vector<std::string> ServiceOutbox::columnsOf(const std::string& kind)
{
    std::vector<std::string> columns;
    OutboxStatement stmt(db, "PRAGMA table_info(" + quoted(kind) + ")");
    if (!stmt)
        return columns;
    while (sqlite3_step(stmt.stmt) == SQLITE_ROW)
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt.stmt, 1)));
    return columns;
}

// The table only grows: a field seen for the first time adds a column, and rows without that field
// hold null there. It runs inside the transaction of save, so a failure halfway also rolls back
// the table and the columns added so far.
bool ServiceOutbox::ensureTable(const std::string& kind, const std::vector<OutboxField>& fields)
{
    const std::string create = "CREATE TABLE IF NOT EXISTS " + quoted(kind) + " (" + quoted(sequenceColumn) +
                               " INTEGER PRIMARY KEY AUTOINCREMENT, " + quoted(createdColumn) + " TEXT NOT NULL)";
    if (!exec(create.c_str()))
        return false;
    const std::vector<std::string> columns = columnsOf(kind);
    for (const auto& field : fields) {
        if (std::find(columns.begin(), columns.end(), field.key) != columns.end())
            continue;
        // Columns carry no declared type: numbers stay numbers and texts stay texts.
        const std::string alter = "ALTER TABLE " + quoted(kind) + " ADD COLUMN " + quoted(field.key);
        if (!exec(alter.c_str()))
            return false;
    }
    return true;
}

bool ServiceOutbox::save(const std::string& kind, const std::vector<OutboxField>& fields)
{
    if (db == nullptr || !isValidName(kind))
        return false;
    // All keys are checked before the transaction begins, so a bad name changes nothing. A
    // repeated key is refused because it would name the same column twice in the INSERT.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!isValidName(fields[i].key))
            return false;
        for (size_t j = 0; j < i; ++j)
            if (fields[j].key == fields[i].key)
                return false;
    }
    // The connection does its own locking per call, but a transaction spans several calls; without
    // this mutex another thread's statements could land inside it.
    std::lock_guard<std::mutex> guard(mutex);
    // IMMEDIATE takes the write lock at the start, so no other connection can change the table
    // between the look at its columns and the insert.
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = ensureTable(kind, fields);
    if (ok) {
        std::string sql = "INSERT INTO " + quoted(kind) + " (" + quoted(createdColumn);
        // The first placeholder is for the creation time. Fields a and b give the columns
        // "_createdAt", "a", "b" and the values ?, ?, ?.
        std::string values = "?";
        for (const auto& field : fields) {
            sql += ", " + quoted(field.key);
            values += ", ?";
        }
        sql += ") VALUES (" + values + ")";
        OutboxStatement stmt(db, sql);
        ok = static_cast<bool>(stmt);
        if (ok) {
            const std::string created = utcNow();
            sqlite3_bind_text(stmt.stmt, 1, created.c_str(), -1, SQLITE_TRANSIENT);
            // SQLite numbers parameters from 1, and 1 is the creation time. The index must advance
            // for null fields as well, or later values would land in the wrong column.
            int index = 2;
            for (const auto& field : fields) {
                if (const auto* text = std::get_if<std::string>(&field.value))
                    sqlite3_bind_text(stmt.stmt, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
                else if (const auto* number = std::get_if<int64_t>(&field.value))
                    sqlite3_bind_int64(stmt.stmt, index, *number);
                else
                    sqlite3_bind_null(stmt.stmt, index);
                ++index;
            }
            ok = sqlite3_step(stmt.stmt) == SQLITE_DONE;
        }
    }
    if (ok) {
        // Trims by distance from the newest sequence, not by counting rows. If the limit were 100
        // and the newest sequence 250, rows up to 150 would go and 151 to 250 stay; where
        // sequences have gaps, fewer remain.
        const std::string trim = "DELETE FROM " + quoted(kind) + " WHERE " + quoted(sequenceColumn) +
                                 " <= (SELECT MAX(" + quoted(sequenceColumn) + ") FROM " + quoted(kind) + ") - " +
                                 std::to_string(maxRecordsPerKind);
        ok = exec(trim.c_str());
    }
    // A record counts as saved only once COMMIT succeeds. After any earlier failure the rollback
    // also undoes the insert and the changes to the table.
    if (!exec(ok ? "COMMIT" : "ROLLBACK"))
        ok = false;
    return ok;
}

// The identifier is made on the first request and read from the table from then on. Lookup and
// insert share one lock, so two threads using this outbox cannot each create one. An empty string
// means that it could not be stored, so callers do not get an identifier that would differ next
// time.
std::string ServiceOutbox::installationId()
{
    if (db == nullptr)
        return {};
    std::lock_guard<std::mutex> guard(mutex);
    {
        OutboxStatement select(db, std::string("SELECT installationId FROM ") + quoted(installationTable) + " LIMIT 1");
        if (select && sqlite3_step(select.stmt) == SQLITE_ROW)
            return reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 0));
    }
    const std::string id = newInstallationId();
    OutboxStatement insert(db,
                           std::string("INSERT INTO ") + quoted(installationTable) + " (installationId) VALUES (?)");
    if (!insert)
        return {};
    sqlite3_bind_text(insert.stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert.stmt) != SQLITE_DONE)
        return {};
    return id;
}

std::vector<std::string> ServiceOutbox::kinds()
{
    std::vector<std::string> names;
    if (db == nullptr)
        return names;
    std::lock_guard<std::mutex> guard(mutex);
    // In LIKE an underscore matches any character, so it is escaped to mean itself. The filter
    // drops SQLite's own tables, such as sqlite_sequence, which AUTOINCREMENT creates.
    OutboxStatement stmt(
        db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
            " ORDER BY name");
    if (!stmt)
        return names;
    while (sqlite3_step(stmt.stmt) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.stmt, 0));
        // This also leaves out the installation table, whose name starts with an underscore.
        if (isValidName(name))
            names.push_back(std::move(name));
    }
    return names;
}

std::vector<OutboxRecord> ServiceOutbox::records(const std::string& kind)
{
    std::vector<OutboxRecord> result;
    if (db == nullptr || !isValidName(kind))
        return result;
    std::lock_guard<std::mutex> guard(mutex);
    const std::vector<std::string> columns = columnsOf(kind);
    if (columns.empty())
        return result;
    OutboxStatement stmt(db, "SELECT * FROM " + quoted(kind) + " ORDER BY " + quoted(sequenceColumn));
    if (!stmt)
        return result;
    while (sqlite3_step(stmt.stmt) == SQLITE_ROW) {
        OutboxRecord record;
        record.kind = kind;
        const int count = sqlite3_column_count(stmt.stmt);
        for (int i = 0; i < count; ++i) {
            const std::string column = sqlite3_column_name(stmt.stmt, i);
            // The type is read before the value, because fetching a value as text may convert it,
            // after which SQLite no longer defines the reported type.
            const int type = sqlite3_column_type(stmt.stmt, i);
            if (column == sequenceColumn) {
                record.sequence = sqlite3_column_int64(stmt.stmt, i);
                continue;
            }
            if (column == createdColumn) {
                record.createdAt = reinterpret_cast<const char*>(sqlite3_column_text(stmt.stmt, i));
                continue;
            }
            // Columns are shared by all records of a kind, so a record also lists fields it was
            // saved without, with an empty value.
            OutboxField field{column, std::monostate{}};
            // Texts are taken with their byte length, as save binds them, so a zero byte inside
            // does not cut them short. A value of another stored type comes back as text.
            if (type == SQLITE_INTEGER)
                field.value = static_cast<int64_t>(sqlite3_column_int64(stmt.stmt, i));
            else if (type != SQLITE_NULL)
                field.value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt.stmt, i)),
                                          static_cast<size_t>(sqlite3_column_bytes(stmt.stmt, i)));
            record.fields.push_back(std::move(field));
        }
        result.push_back(std::move(record));
    }
    return result;
}

// Takes the sequence of the last record dealt with. Records saved later stay, because
// AUTOINCREMENT never hands out a lower or used number. The result is true even when no row
// matched, but false for a kind that has no table.
bool ServiceOutbox::removeThrough(const std::string& kind, int64_t sequence)
{
    if (db == nullptr || !isValidName(kind))
        return false;
    std::lock_guard<std::mutex> guard(mutex);
    OutboxStatement stmt(db, "DELETE FROM " + quoted(kind) + " WHERE " + quoted(sequenceColumn) + " <= ?");
    if (!stmt)
        return false;
    sqlite3_bind_int64(stmt.stmt, 1, sequence);
    return sqlite3_step(stmt.stmt) == SQLITE_DONE;
}

// Writes one JSON object per line. kinds and records each take the mutex themselves, so it must
// not be held here; a record saved or removed meanwhile may or may not appear.
void ServiceOutbox::print(std::ostream& out)
{
    for (const auto& kind : kinds()) {
        for (const auto& record : records(kind)) {
            std::string line = "{\"kind\":";
            platform::appendJsonString(line, record.kind);
            line += ",\"sequence\":" + std::to_string(record.sequence) + ",\"createdAt\":";
            platform::appendJsonString(line, record.createdAt);
            line += ",\"fields\":{";
            bool first = true;
            for (const auto& field : record.fields) {
                if (!first)
                    line += ',';
                first = false;
                platform::appendJsonString(line, field.key);
                line += ':';
                if (const auto* text = std::get_if<std::string>(&field.value))
                    platform::appendJsonString(line, *text);
                else if (const auto* number = std::get_if<int64_t>(&field.value))
                    line += std::to_string(*number);
                else
                    line += "null";
            }
            line += "}}\n";
            out << line;
        }
    }
}

// Asks three sources in turn: the TZ variable, the text in /etc/timezone, and the target of the
// /etc/localtime link. The result is empty when none gives a name.
std::string currentTimeZoneName()
{
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
        std::string name = tz;
        // A leading colon is allowed in TZ, and a path may follow it:
        // ":/usr/share/zoneinfo/Europe/Paris" becomes "Europe/Paris". The 9 is the length of
        // "zoneinfo/".
        if (name[0] == ':')
            name.erase(0, 1);
        const auto zoneinfo = name.find("zoneinfo/");
        if (zoneinfo != std::string::npos)
            name.erase(0, zoneinfo + 9);
        // A TZ of just ":" is empty by now, so the system files are asked instead.
        if (!name.empty())
            return name;
    }
    {
        std::ifstream in("/etc/timezone");
        std::string name;
        if (in && std::getline(in, name) && !name.empty())
            return name;
    }
    std::error_code ec;
    // Where /etc/localtime is a plain copy and not a link, this sets the error code and no name
    // can be derived.
    const auto target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        const std::string text = target.string();
        const auto zoneinfo = text.find("zoneinfo/");
        if (zoneinfo != std::string::npos)
            return text.substr(zoneinfo + 9);
    }
    return {};
}

#include "platform/mediaplayer/MediaLibraryIndex.h"

#include "platform/mediaplayer/M3uPlaylist.h"
#include "platform/mediaplayer/MediaFileProbe.h"
#include "platform/mediaplayer/MediaText.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <unordered_map>
#include <utility>

namespace
{

constexpr int kSchemaVersion = 1;
constexpr size_t kProbesPerTransaction = 256;
// Playlists are text; anything larger is not read.
constexpr uintmax_t kMaxPlaylistBytes = 16u << 20;

const std::array<const char*, 11> kAudioExtensions = {"mp3", "m4a",  "mp4",  "aac",  "wav", "bwf",
                                                      "aif", "aiff", "aifc", "flac", "fla"};
const std::array<const char*, 2> kPlaylistExtensions = {"m3u", "m3u8"};

const char* const kSchema = R"SQL(
CREATE TABLE items(
    path TEXT PRIMARY KEY, size INTEGER NOT NULL, mtime INTEGER NOT NULL, readable INTEGER NOT NULL,
    title TEXT, artist TEXT, album_artist TEXT, album TEXT, composer TEXT, genre TEXT,
    sort_title TEXT, sort_artist TEXT, sort_album TEXT, sort_album_artist TEXT, sort_composer TEXT,
    year_number INTEGER, year_text TEXT, track INTEGER, disc INTEGER, duration REAL, compilation INTEGER,
    media_type INTEGER, format_id INTEGER, sample_rate INTEGER, bits INTEGER, channels INTEGER,
    artwork_bytes INTEGER, artwork_width INTEGER, artwork_height INTEGER);
CREATE TABLE playlists(path TEXT PRIMARY KEY, size INTEGER NOT NULL, mtime INTEGER NOT NULL, name TEXT NOT NULL);
CREATE TABLE playlist_entries(playlist TEXT NOT NULL, position INTEGER NOT NULL, item TEXT NOT NULL,
    PRIMARY KEY(playlist, position));
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);
)SQL";

// Play counts outlive a rebuilt layout of the tables above: the paths they are keyed by stay the same.
const char* const kPlayCountSchema =
    "CREATE TABLE IF NOT EXISTS play_counts(item TEXT PRIMARY KEY, count INTEGER NOT NULL)";

// The optional text columns and their record fields, in column order after "readable".
using TextField = std::optional<std::string> MediaItemRecord::*;
const std::array<std::pair<const char*, TextField>, 11> kTextColumns = {{
    {"title", &MediaItemRecord::title},
    {"artist", &MediaItemRecord::artist},
    {"album_artist", &MediaItemRecord::albumArtist},
    {"album", &MediaItemRecord::albumTitle},
    {"composer", &MediaItemRecord::composer},
    {"genre", &MediaItemRecord::genre},
    {"sort_title", &MediaItemRecord::sortTitle},
    {"sort_artist", &MediaItemRecord::sortArtist},
    {"sort_album", &MediaItemRecord::sortAlbumTitle},
    {"sort_album_artist", &MediaItemRecord::sortAlbumArtist},
    {"sort_composer", &MediaItemRecord::sortComposer},
}};

class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt != nullptr; }
    void bind(int i, int64_t v) { sqlite3_bind_int64(stmt, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(stmt, i, v); }
    void bind(int i, const std::string& v)
    {
        sqlite3_bind_text(stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, const std::optional<std::string>& v)
    {
        if (v)
            bind(i, *v);
        else
            sqlite3_bind_null(stmt, i);
    }
    /// SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return stmt != nullptr ? sqlite3_step(stmt) : SQLITE_ERROR; }
    bool run()
    {
        const int r = step();
        reset();
        return r == SQLITE_DONE || r == SQLITE_ROW;
    }
    void reset()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    int64_t integer(int i) const { return sqlite3_column_int64(stmt, i); }
    double real(int i) const { return sqlite3_column_double(stmt, i); }
    bool isNull(int i) const { return sqlite3_column_type(stmt, i) == SQLITE_NULL; }
    std::string text(int i) const
    {
        const unsigned char* t = sqlite3_column_text(stmt, i);
        return t != nullptr
                   ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt, i)))
                   : std::string();
    }
    std::optional<std::string> optionalText(int i) const
    {
        return isNull(i) ? std::nullopt : std::optional<std::string>(text(i));
    }

private:
    sqlite3_stmt* stmt = nullptr;
};

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

struct Stamp {
    int64_t size = 0;
    int64_t mtime = 0;
    bool operator==(const Stamp&) const = default;
};

std::string lowerExtension(const std::filesystem::path& p)
{
    std::string ext = p.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

template <size_t N> bool listed(const std::array<const char*, N>& list, const std::string& ext)
{
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == e; });
}

bool stampOf(const std::filesystem::path& p, Stamp& stamp)
{
    struct stat st = {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

struct FolderListing {
    std::map<std::string, Stamp> audio;
    std::map<std::string, Stamp> playlists;
};

FolderListing listFolder(const std::filesystem::path& folder)
{
    FolderListing listing;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const fs::path& p = entry.path();
        if (p.filename().string().starts_with(".")) {
            if (entry.is_directory(ec))
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = lowerExtension(p);
        const bool audio = listed(kAudioExtensions, ext);
        if (!audio && !listed(kPlaylistExtensions, ext))
            continue;
        // A link is followed only while it stays inside the folder.
        if (entry.is_symlink(ec) && !mediaplayer::isFileInsideFolder(p, folder))
            continue;
        Stamp stamp;
        if (!stampOf(p, stamp))
            continue;
        const std::string relative = p.lexically_relative(folder).generic_string();
        (audio ? listing.audio : listing.playlists)[relative] = stamp;
    }
    return listing;
}

std::map<std::string, Stamp> storedStamps(sqlite3* db, const char* sql)
{
    std::map<std::string, Stamp> stamps;
    Statement q(db, sql);
    while (q.step() == SQLITE_ROW)
        stamps[q.text(0)] = Stamp{q.integer(1), q.integer(2)};
    return stamps;
}

class Transaction
{
public:
    explicit Transaction(sqlite3* database) : db(database) { exec(db, "BEGIN IMMEDIATE"); }
    ~Transaction() { exec(db, "COMMIT"); }

private:
    sqlite3* db;
};

} // namespace

MediaLibraryIndex::MediaLibraryIndex(std::filesystem::path musicFolder, std::filesystem::path indexFile)
    : folder(std::move(musicFolder)), file(std::move(indexFile))
{
}

MediaLibraryIndex::~MediaLibraryIndex()
{
    close();
}

void MediaLibraryIndex::close()
{
    if (db != nullptr)
        sqlite3_close_v2(db);
    db = nullptr;
}

bool MediaLibraryIndex::openOnce()
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    int version = -1;
    {
        Statement q(db, "PRAGMA user_version");
        if (q.step() == SQLITE_ROW)
            version = static_cast<int>(q.integer(0));
    }
    if (version < 0 || !exec(db, "PRAGMA journal_mode=WAL") || !exec(db, "PRAGMA synchronous=NORMAL")) {
        close();
        return false;
    }
    if (version != kSchemaVersion) {
        // Another layout (or a new file): start again; the IDs come from the paths, so none is lost.
        const bool made = exec(db, "BEGIN IMMEDIATE") &&
                          exec(db, "DROP TABLE IF EXISTS items; DROP TABLE IF EXISTS playlists;"
                                   "DROP TABLE IF EXISTS playlist_entries; DROP TABLE IF EXISTS meta;") &&
                          exec(db, kSchema) &&
                          exec(db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str()) &&
                          exec(db, "COMMIT");
        if (!made) {
            close();
            return false;
        }
    }
    if (!exec(db, kPlayCountSchema)) {
        close();
        return false;
    }
    // An index of another Music folder describes other files.
    std::string stored;
    {
        Statement q(db, "SELECT value FROM meta WHERE key='music_folder'");
        if (!q.ok()) {
            close();
            return false;
        }
        if (q.step() == SQLITE_ROW)
            stored = q.text(0);
    }
    if (stored != folder.string()) {
        Statement set(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('music_folder', ?)");
        set.bind(1, folder.string());
        if (!exec(db, "DELETE FROM items; DELETE FROM playlists; DELETE FROM playlist_entries; "
                      "DELETE FROM play_counts;") ||
            !set.run()) {
            close();
            return false;
        }
    }
    return true;
}

bool MediaLibraryIndex::open()
{
    if (db != nullptr)
        return true;
    if (openOnce())
        return true;
    // A damaged or foreign file: replace it.
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix, ec);
    return openOnce();
}

MediaLibraryIndex::Report MediaLibraryIndex::synchronize()
{
    Report report;
    if (!open())
        return report;
    const FolderListing listing = listFolder(folder);
    if (listedHook)
        listedHook();

    // Audio files.
    const std::map<std::string, Stamp> stored = storedStamps(db, "SELECT path, size, mtime FROM items");
    std::vector<std::pair<std::string, Stamp>> toProbe;
    for (const auto& [path, stamp] : listing.audio) {
        const auto it = stored.find(path);
        if (it != stored.end() && it->second == stamp)
            ++report.reused;
        else
            toProbe.emplace_back(path, stamp);
    }
    std::string columns = "path, size, mtime, readable";
    std::string values = "?, ?, ?, ?";
    for (const auto& column : kTextColumns) {
        columns += std::string(", ") + column.first;
        values += ", ?";
    }
    columns += ", year_number, year_text, track, disc, duration, compilation, media_type, format_id, sample_rate, "
               "bits, channels, artwork_bytes, artwork_width, artwork_height";
    values += ", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
    Statement insert(db, ("INSERT OR REPLACE INTO items(" + columns + ") VALUES(" + values + ")").c_str());
    for (size_t start = 0; start < toProbe.size(); start += kProbesPerTransaction) {
        Transaction transaction(db);
        for (size_t i = start; i < std::min(toProbe.size(), start + kProbesPerTransaction); ++i) {
            const auto& [path, stamp] = toProbe[i];
            MediaItemRecord r;
            const bool readable = mediaplayer::probeMediaFile(folder / path, r);
            ++report.probed;
            if (!readable)
                ++report.unreadable;
            int c = 1;
            insert.bind(c++, path);
            insert.bind(c++, stamp.size);
            insert.bind(c++, stamp.mtime);
            insert.bind(c++, int64_t(readable ? 1 : 0));
            for (const auto& column : kTextColumns)
                insert.bind(c++, r.*(column.second));
            if (const auto* y = std::get_if<int64_t>(&r.year))
                insert.bind(c, *y);
            ++c;
            if (const auto* y = std::get_if<std::string>(&r.year))
                insert.bind(c, *y);
            ++c;
            insert.bind(c++, static_cast<int64_t>(r.albumTrackNumber));
            insert.bind(c++, static_cast<int64_t>(r.discNumber));
            insert.bind(c++, r.playbackDuration);
            insert.bind(c++, int64_t(r.compilation ? 1 : 0));
            insert.bind(c++, static_cast<int64_t>(r.mediaType));
            insert.bind(c++, static_cast<int64_t>(r.formatId));
            insert.bind(c++, static_cast<int64_t>(r.sampleRate));
            insert.bind(c++, static_cast<int64_t>(r.bitsPerSample));
            insert.bind(c++, static_cast<int64_t>(r.channels));
            insert.bind(c++, r.artworkBytes);
            insert.bind(c++, static_cast<int64_t>(r.artworkWidth));
            insert.bind(c++, static_cast<int64_t>(r.artworkHeight));
            insert.run();
        }
    }

    // Playlists.
    const std::map<std::string, Stamp> storedLists = storedStamps(db, "SELECT path, size, mtime FROM playlists");
    {
        Transaction transaction(db);
        Statement putList(db, "INSERT OR REPLACE INTO playlists(path, size, mtime, name) VALUES(?, ?, ?, ?)");
        Statement dropEntries(db, "DELETE FROM playlist_entries WHERE playlist = ?");
        Statement putEntry(db, "INSERT INTO playlist_entries(playlist, position, item) VALUES(?, ?, ?)");
        for (const auto& [path, stamp] : listing.playlists) {
            const auto it = storedLists.find(path);
            if (it != storedLists.end() && it->second == stamp)
                continue;
            const std::filesystem::path full = folder / path;
            std::string data;
            std::error_code ec;
            const uintmax_t size = std::filesystem::file_size(full, ec);
            if (!ec && size <= kMaxPlaylistBytes) {
                std::ifstream in(full, std::ios::binary);
                data.resize(static_cast<size_t>(size));
                in.read(data.data(), static_cast<std::streamsize>(data.size()));
                data.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
            }
            const mediaplayer::M3uPlaylist playlist = mediaplayer::parseM3u(data);
            const std::filesystem::path relative(path);
            const std::string name = playlist.name && !playlist.name->empty()
                                         ? *playlist.name
                                         : mediaplayer::validUtf8(relative.stem().string());
            putList.bind(1, path);
            putList.bind(2, stamp.size);
            putList.bind(3, stamp.mtime);
            putList.bind(4, name);
            putList.run();
            dropEntries.bind(1, path);
            dropEntries.run();
            int64_t position = 0;
            for (const std::string& entry : playlist.entries) {
                const auto item = mediaplayer::playlistEntryPath(folder, relative.parent_path().string(), entry);
                if (!item)
                    continue;
                putEntry.bind(1, path);
                putEntry.bind(2, position++);
                putEntry.bind(3, *item);
                putEntry.run();
            }
            ++report.playlists;
        }
    }

    // Vanished files.
    {
        Transaction transaction(db);
        Statement dropItem(db, "DELETE FROM items WHERE path = ?");
        Statement dropCount(db, "DELETE FROM play_counts WHERE item = ?");
        for (const auto& entry : stored)
            if (!listing.audio.contains(entry.first)) {
                dropItem.bind(1, entry.first);
                dropItem.run();
                dropCount.bind(1, entry.first);
                dropCount.run();
                ++report.removed;
            }
        Statement dropList(db, "DELETE FROM playlists WHERE path = ?");
        Statement dropEntries(db, "DELETE FROM playlist_entries WHERE playlist = ?");
        for (const auto& entry : storedLists)
            if (!listing.playlists.contains(entry.first)) {
                dropList.bind(1, entry.first);
                dropList.run();
                dropEntries.bind(1, entry.first);
                dropEntries.run();
                ++report.removed;
            }
    }
    report.changed = report.probed > 0 || report.playlists > 0 || report.removed > 0;
    return report;
}

std::shared_ptr<MediaLibraryContents> MediaLibraryIndex::load()
{
    auto contents = std::make_shared<MediaLibraryContents>();
    contents->musicFolder = folder;
    if (!open())
        return contents;
    std::string columns = "path";
    for (const auto& column : kTextColumns)
        columns += std::string(", ") + column.first;
    columns += ", year_number, year_text, track, disc, duration, compilation, media_type, format_id, sample_rate, "
               "bits, channels, artwork_bytes, artwork_width, artwork_height, IFNULL(play_counts.count, 0)";
    Statement q(db, ("SELECT " + columns +
                     " FROM items LEFT JOIN play_counts ON play_counts.item = items.path WHERE readable = 1 "
                     "ORDER BY path")
                        .c_str());
    std::unordered_map<std::string, size_t> byPath;
    while (q.step() == SQLITE_ROW) {
        MediaItemRecord r;
        int c = 0;
        r.relativePath = q.text(c++);
        for (const auto& column : kTextColumns)
            r.*(column.second) = q.optionalText(c++);
        if (!q.isNull(c))
            r.year = q.integer(c);
        ++c;
        if (!q.isNull(c))
            r.year = q.text(c);
        ++c;
        r.albumTrackNumber = static_cast<uint64_t>(std::max<int64_t>(q.integer(c++), 0));
        r.discNumber = static_cast<uint64_t>(std::max<int64_t>(q.integer(c++), 0));
        r.playbackDuration = q.real(c++);
        r.compilation = q.integer(c++) != 0;
        r.mediaType = static_cast<uint64_t>(q.integer(c++));
        r.formatId = static_cast<uint32_t>(q.integer(c++));
        r.sampleRate = static_cast<uint32_t>(q.integer(c++));
        r.bitsPerSample = static_cast<uint32_t>(q.integer(c++));
        r.channels = static_cast<uint32_t>(q.integer(c++));
        r.artworkBytes = q.integer(c++);
        r.artworkWidth = static_cast<int>(q.integer(c++));
        r.artworkHeight = static_cast<int>(q.integer(c++));
        r.playCount = static_cast<uint64_t>(std::max<int64_t>(q.integer(c++), 0));
        r.extension = lowerExtension(r.relativePath);
        r.persistentID = mediaplayer::persistentIDForPath(r.relativePath);
        r.albumPersistentID = mediaplayer::albumPersistentIDFor(r);
        byPath.emplace(r.relativePath, contents->items.size());
        contents->items.push_back(std::move(r));
    }
    Statement lists(db, "SELECT path, name FROM playlists ORDER BY path");
    Statement entries(db, "SELECT item FROM playlist_entries WHERE playlist = ? ORDER BY position");
    while (lists.step() == SQLITE_ROW) {
        MediaPlaylistRecord p;
        p.relativePath = lists.text(0);
        p.name = lists.text(1);
        p.persistentID = mediaplayer::playlistPersistentIDForPath(p.relativePath);
        entries.bind(1, p.relativePath);
        while (entries.step() == SQLITE_ROW)
            if (const auto it = byPath.find(entries.text(0)); it != byPath.end())
                p.items.push_back(it->second); // entries naming no item (missing, not audio) are left out
        entries.reset();
        contents->playlists.push_back(std::move(p));
    }
    contents->finish();
    return contents;
}

int64_t MediaLibraryIndex::addPlay(const std::string& relativePath)
{
    if (!open())
        return -1;
    {
        Statement known(db, "SELECT 1 FROM items WHERE path = ? AND readable = 1");
        known.bind(1, relativePath);
        if (known.step() != SQLITE_ROW)
            return -1;
    }
    Statement add(db, "INSERT INTO play_counts(item, count) VALUES(?, 1) "
                      "ON CONFLICT(item) DO UPDATE SET count = count + 1 RETURNING count");
    add.bind(1, relativePath);
    if (add.step() != SQLITE_ROW)
        return -1;
    const int64_t count = add.integer(0);
    return add.step() == SQLITE_DONE ? count : -1;
}

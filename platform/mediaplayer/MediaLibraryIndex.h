#pragma once
// The media library's index: what FFmpeg found in each audio file of the Music folder and the entries of its
// playlists, kept in an SQLite database (WAL journal). A file whose size and modification time are unchanged
// is not read again; persistent IDs come from paths, so a rebuilt index gives the same IDs. It also keeps each
// file's play count (plays to the end); a count goes with its file when the file leaves the folder.
#include "platform/mediaplayer/MediaLibraryContents.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct sqlite3;

class MediaLibraryIndex
{
public:
    struct Report {
        size_t probed = 0;     ///< audio files read with FFmpeg
        size_t reused = 0;     ///< audio files taken from the index unchanged
        size_t unreadable = 0; ///< of the probed, those without a describable audio stream
        size_t removed = 0;    ///< files gone from the folder
        size_t playlists = 0;  ///< playlists read
        bool changed = false;  ///< the index differs from before
    };

    MediaLibraryIndex(std::filesystem::path musicFolder, std::filesystem::path indexFile);
    ~MediaLibraryIndex();
    MediaLibraryIndex(const MediaLibraryIndex&) = delete;
    MediaLibraryIndex& operator=(const MediaLibraryIndex&) = delete;

    /// Walks the Music folder (hidden entries skipped, links leading outside it ignored) and brings the index
    /// in step: new and changed audio files and playlists are read, vanished ones dropped. A damaged or
    /// unreadable database is replaced by a new one.
    Report synchronize();
    /// A snapshot of what the index holds (empty when the database cannot be opened).
    std::shared_ptr<MediaLibraryContents> load();
    /// Counts one play to the end of the file at a path relative to the Music folder; returns the new count, or
    /// -1 when the index cannot be written or holds no such file.
    int64_t addPlay(const std::string& relativePath);

    const std::filesystem::path& musicFolder() const { return folder; }

    /// Called by synchronize after it has listed the folder, before it reads any file or writes the index
    /// (tests). Null removes it.
    void setListedHook(std::function<void()> hook) { listedHook = std::move(hook); }

private:
    bool open();
    bool openOnce();
    void close();

    std::filesystem::path folder;
    std::filesystem::path file;
    sqlite3* db = nullptr;
    std::function<void()> listedHook;
};

#pragma once
// Finds what the host loads for a list entry: the song's main file and, for an entry from an album list, every
// present file of its album (in the album's order); opens them; and, when the files can follow one another
// without a gap, the merged track information of the group, else the main file alone. Hi-res songs are files
// under Documents (a path that would lead out of it gives nothing); media-library songs are the items' assets.
// Main thread (it reads the libraries).
#include "app/library/VRLSongIdentifier.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAudioFileReadBase;
namespace Melvane
{
class TrackInfo;
}

class VRLHostSongLoader
{
public:
    /// The outcome of a load.
    struct Loaded {
        Loaded();
        ~Loaded();
        Loaded(Loaded&&) noexcept;
        Loaded& operator=(Loaded&&) noexcept;

        /// The path the current song carries: the media item's asset URL, or the library record's own path
        /// (relative to Documents); set even when the load fails.
        std::string filePath;
        /// The files of the song in play order (one unless the album's files play gapless); empty on failure.
        std::vector<std::string> files;
        /// The index in `files` of the entry's own file.
        int32_t track = 0;
        /// The main file and at least one of the song's files opened (false: the song cannot be loaded).
        bool opened = false;
        /// The track information of the loaded files; null when the song cannot be loaded (or its main file no
        /// longer opens once the files were found not to play gapless).
        std::unique_ptr<Melvane::TrackInfo> info;
    };

    /// Loads a list entry.
    static Loaded load(const VRLSongIdentifier& song);

    /// The main path and candidate files of a song (paths as UTF-8; empty main path when there is none), and the
    /// path of its library record.
    static void songSources(const VRLSongIdentifier& song, std::string& mainPath, std::vector<std::string>& candidates,
                            std::string& libraryFilePath);
    /// The path of a list entry as the main path of a load would be.
    static std::string entryPath(const VRLSongIdentifier& entry);
    /// Index of the entry of `list` whose path is files[track] and whose file opens: entry `preferred` when it is
    /// one (a list may name a file more than once), else the first; -1 when none.
    static int findListEntryOfFile(const std::vector<std::string>& files, int track,
                                   const std::vector<VRLSongIdentifier>& list, int preferred = -1);

    /// Opens a file with the reader factory; null when no reader takes it (or the path is empty).
    static std::unique_ptr<CAudioFileReadBase> openReader(const std::string& path);
    /// Whether the reader factory opens a file: without opening it when a reader opened it before and it has not
    /// changed since (the same file, size and times).
    static bool canOpen(const std::string& path);
};

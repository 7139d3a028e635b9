#pragma once
// Brings a file or a folder the user hands to the player (on the command line, from the desktop, from the file
// picker) into the Documents folder. The user's own file is copied, never moved, so it cannot vanish. A copy is
// written under a temporary name that the library never lists, then linked in under a free name ("song.flac",
// "song - 1.flac", ...) without ever replacing what is there, so two imports racing for one name both survive
// and a failed copy leaves nothing behind. Only regular files are copied (a FIFO or a device would block or never
// end); names from outside are cleaned before use.
#include <functional>
#include <string>

class DocumentsFileCopier
{
public:
    enum class Result {
        copied,         ///< the copy is in place under `destination`
        notFound,       ///< nothing at the source path
        notRegularFile, ///< a FIFO, device, socket (or a folder given to copyFile)
        readFailed,     ///< the source could not be opened or read
        writeFailed,    ///< the destination folder is missing or the copy could not be written
        nothingToCopy,  ///< a folder holding no file that the filter takes: nothing was made
    };
    /// Takes a file of a folder copy by its path: the source folder's path joined with the file's path inside it.
    using FileFilter = std::function<bool(const std::string& path)>;

    struct Outcome {
        Result result = Result::notFound;
        std::string destination; ///< the new file's or folder's full path when copied
    };

    /// Copies the regular file at `source` into `folder` under a free name made from its last path component.
    static Outcome copyFile(const std::string& source, const std::string& folder);

    /// Copies the folder at `source` (its regular files and subfolders; links, FIFOs and devices are left out)
    /// into `folder` under a free name. The tree is built in `stagingFolder` (on the same file system, outside
    /// the watched folder) and moved in whole; with an empty or unusable staging folder it is built in place.
    /// With a filter only the files it takes are copied, and subfolders left empty by it are not made. The walk
    /// never enters `folder`, `stagingFolder` or the copy being built, so a source that holds them (the parent
    /// of Documents, the home folder) copies the rest and never copies the library or the copy into itself.
    static Outcome copyFolder(const std::string& source, const std::string& folder,
                              const std::string& stagingFolder = {}, const FileFilter& filter = {});

    /// The name a handed-over item gets: control characters removed, never empty, "." or "..", and short enough
    /// (in bytes, cut at a character boundary, extension kept) that a " - <n>" suffix still fits in a file name.
    static std::string cleanFileName(const std::string& lastPathComponent);
};

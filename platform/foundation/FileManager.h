#pragma once
// The file-manager calls the application makes: existence tests, attributes, folder listings, creating, moving,
// copying and removing items. Paths are UTF-8. Failures return false or nullopt, with the reason in `error`
// when one is passed; nothing throws.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform
{

class FileManager
{
public:
    enum class FileType { Regular, Directory, SymbolicLink, Other };

    struct ItemAttributes {
        FileType type = FileType::Other;
        uint64_t size = 0;
        /// Modification time with the file system's resolution.
        std::chrono::system_clock::time_point modificationDate;
        uint64_t systemFileNumber = 0; // inode
        uint64_t systemNumber = 0;     // device
        uint32_t posixPermissions = 0;
    };

    static FileManager& defaultManager();

    /// True when an item exists at the path (a symbolic link is followed); isDirectory tells whether it is a
    /// folder.
    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;

    /// The item's own attributes (a symbolic link is not followed).
    std::optional<ItemAttributes> attributesOfItemAtPath(const std::string& path,
                                                         std::error_code* error = nullptr) const;

    /// Names of the items directly in a folder, sorted.
    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path,
                                                                      std::error_code* error = nullptr) const;

    /// Paths, relative to the folder, of every file and folder below it at any depth, sorted; folders reached
    /// through symbolic links are not entered. Folders that cannot be read are skipped.
    std::optional<std::vector<std::string>> subpathsOfDirectoryAtPath(const std::string& path,
                                                                      std::error_code* error = nullptr) const;

    /// Creates a folder (mode 0777 less the umask); with intermediate directories, missing parents too, and an
    /// existing folder counts as success.
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                               std::error_code* error = nullptr) const;

    /// Removes a file, a symbolic link (not its target) or a folder with everything in it.
    bool removeItemAtPath(const std::string& path, std::error_code* error = nullptr) const;

    /// Moves an item; fails when something exists at the destination. Across file systems it copies, then
    /// removes the source.
    bool moveItemAtPath(const std::string& source, const std::string& destination,
                        std::error_code* error = nullptr) const;

    /// Copies a file or a folder tree; fails when something exists at the destination. Symbolic links are
    /// copied as links.
    bool copyItemAtPath(const std::string& source, const std::string& destination,
                        std::error_code* error = nullptr) const;

    /// True when the item exists and its folder lets this user remove it.
    bool isDeletableFileAtPath(const std::string& path) const;
};

/// Writes bytes to a file atomically: a temporary file beside it (mode 0600), fsync, rename over the file, fsync
/// of the folder, so that a killed process leaves either the old or the new file. Returns false (removing the
/// temporary file) on any failure, with errno saying why.
bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes);

} // namespace platform

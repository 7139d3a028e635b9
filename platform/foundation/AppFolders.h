#pragma once
// The application's folders on Linux (XDG base directories), created on demand with mode 0700:
//   Documents            $XDG_DATA_HOME/virelo/Documents
//   Library              $XDG_DATA_HOME/virelo/Library
//   Application Support  $XDG_DATA_HOME/virelo/Library/Application Support
//   Caches               $XDG_CACHE_HOME/virelo
//   configuration        $XDG_CONFIG_HOME/virelo            (user defaults)
//   runtime              $XDG_RUNTIME_DIR/virelo            (sockets)
//   Music                $XDG_MUSIC_DIR, else user-dirs.dirs, else ~/Music  (read only, never created)
// `create` false gives the path without touching the file system. Unset or relative XDG variables fall back to
// ~/.local/share, ~/.cache and ~/.config. The variables are read on every call, so tests may point them at a temporary
// folder.
#include <filesystem>

namespace platform
{

class AppFolders
{
public:
    static std::filesystem::path documents(bool create = true);
    static std::filesystem::path library(bool create = true);
    static std::filesystem::path applicationSupport(bool create = true);
    static std::filesystem::path caches(bool create = true);
    static std::filesystem::path config(bool create = true);
    /// Empty when no safe runtime folder exists: without XDG_RUNTIME_DIR a private folder under /tmp is used
    /// only when it is a real directory owned by this user with mode 0700.
    static std::filesystem::path runtime(bool create = true);
    /// The user's Music folder (the media library's source). Not created.
    static std::filesystem::path music();
    /// $HOME, else the password database's home folder.
    static std::filesystem::path home();

    /// Creates a folder and any missing parents with mode 0700 (existing folders keep their mode). Returns
    /// true when a directory exists at the path afterwards.
    static bool ensurePrivateDirectory(const std::filesystem::path& path);
};

} // namespace platform

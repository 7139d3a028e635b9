#pragma once
// Paths relative to the Documents folder that come from outside (the catalogue cache, a song identifier) are
// checked before anything is opened or removed: no absolute path, no empty, "." or ".." component, no NUL, and
// nothing that leads out of the folder once symbolic links are resolved. Removal never follows a symbolic link
// on the way and removes a single file (or a link, never its target), never a folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DocumentsRelativePath
{
public:
    /// True for a relative path of non-empty components, none "." or "..", without NUL.
    static bool isAcceptable(std::string_view relative);

    /// documents + "/" + relative, or empty when the path is not acceptable or documents is empty.
    static std::string join(const std::string& documents, std::string_view relative);

    /// True when the path names an existing item beneath documents (symbolic links allowed while they stay
    /// inside) that is not a directory.
    static bool existsAsFile(const std::string& documents, std::string_view relative);

    /// existsAsFile for many paths at once (the regroup's test of every song): each folder is resolved once.
    static std::vector<bool> existAsFiles(const std::string& documents, const std::vector<std::string_view>& relatives);

    /// True when removeFile would be allowed to remove the item: it is reached without following any symbolic
    /// link, is not a directory, and its folder lets this user remove it.
    static bool isDeletableFile(const std::string& documents, std::string_view relative);

    /// Removes the one item (a file, or a symbolic link itself) reached without following any symbolic link;
    /// never a directory. True when it was removed.
    static bool removeFile(const std::string& documents, std::string_view relative);

    /// The relative path beneath documents of an item named by an absolute path, however it is written: its
    /// folder is resolved (symbolic links, "." and "..") and must be documents or lie beneath it; its last
    /// component is kept as written, so a link inside documents keeps its own name. Nothing when the path is not
    /// absolute, its folder does not exist or lies elsewhere, or it names documents itself.
    static std::optional<std::string> relativeFromPath(const std::string& documents, const std::string& path);
};

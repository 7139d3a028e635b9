#pragma once
// .m3u and .m3u8 playlists of the Music folder: the parser (name directive and entries) and the mapping of
// an entry onto a path inside the Music folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mediaplayer
{

struct M3uPlaylist {
    std::optional<std::string> name;  ///< from "#PLAYLIST:", when given
    std::vector<std::string> entries; ///< the entry lines, trimmed, in order
};

/// Parses playlist text: a UTF-8 byte-order mark is skipped, lines end in LF, CR LF or CR, blank lines and
/// comment lines ("#...") are skipped; text that is not valid UTF-8 is read as Latin-1.
M3uPlaylist parseM3u(std::string_view data);

/// The path, relative to the Music folder, that an entry of the playlist at `playlistFolder` (relative to the
/// Music folder) names: a relative path from the playlist's folder, an absolute path or a "file:" URL inside
/// the Music folder. Nothing for other URLs, for paths that lead outside the Music folder, and for entries
/// holding a NUL character.
std::optional<std::string> playlistEntryPath(const std::filesystem::path& musicFolder,
                                             const std::string& playlistFolder, const std::string& entry);

} // namespace mediaplayer

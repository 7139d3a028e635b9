/*
 * Reads M3U text into a name and a list of entries, and turns an entry into a path relative to the
 * Music folder. parseM3u keeps the entries as written; playlistEntryPath judges them one at a time
 * and gives nothing for those that lie outside the folder or are not files. Paths are compared as
 * text, so a result does not mean that the file exists.
 */
#include "platform/mediaplayer/M3uPlaylist.h"

#include "platform/mediaplayer/MediaText.h"

#include <cctype>

namespace mediaplayer
{

namespace
{

// The result is a view into the caller's buffer, which must outlive it. The casts are needed
// because isspace is undefined for negative char values.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// A URL scheme at the start: a letter, then letters, digits, '+', '-' or '.', then ':'.
bool hasScheme(const std::string& s)
{
    // The first character outside the allowed set ends the search, so "a/b:c" has no scheme.
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])))
        return false;
    for (size_t i = 1; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ':')
            return true;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two digits must follow: "a%41" passes, while "a%4" is refused.
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // "%20" gives 2 * 16 + 0 = 32, a space.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// The local path of a "file:" URL ("file:///a/b", "file://localhost/a/b", "file:/a/b").
std::optional<std::string> pathOfFileUrl(const std::string& url)
{
    // The caller has checked for "file:", which is 5 characters long.
    std::string rest = url.substr(5);
    if (rest.starts_with("//")) {
        rest = rest.substr(2);
        // Removes 9 of the 10 matched characters and so keeps the slash: "localhost/a/b" becomes
        // "/a/b".
        if (rest.starts_with("localhost/"))
            rest = rest.substr(9);
        else if (!rest.starts_with("/"))
            return std::nullopt; // another host
    }
    if (!rest.starts_with("/"))
        return std::nullopt;
    return percentDecoded(rest);
}

// `path` relative to `folder` when it lies inside it (lexically), else nothing.
std::optional<std::string> insideFolder(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // Normalising first resolves "..": with the folder "/music", "/music/rock/../a.mp3" gives
    // "a.mp3", while "/music/../x" gives "../x" and is refused. Whole components are compared, so
    // "/music2/a" is outside too.
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        return std::nullopt;
    return relative.generic_string();
}

} // namespace

M3uPlaylist parseM3u(std::string_view data)
{
    M3uPlaylist playlist;
    // Left in place, the byte order mark would hide a '#' at the start of the first line.
    if (data.starts_with("\xEF\xBB\xBF"))
        data.remove_prefix(3);
    // The lines below are views into this string, so it must live as long as the loop.
    const std::string text = validUtf8(std::string(data));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = trimmed(std::string_view(text).substr(start, end - start));
        start = end + 1;
        // Takes "\r\n" as one line end: in "a\r\nb" the next line starts at 3.
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
        if (line.empty())
            continue;
        if (line.front() == '#') {
            constexpr std::string_view directive = "#PLAYLIST:";
            // The last such line wins; other lines starting with '#' are dropped.
            if (line.starts_with(directive))
                playlist.name = std::string(trimmed(line.substr(directive.size())));
            continue;
        }
        playlist.entries.emplace_back(line);
    }
    return playlist;
}

std::optional<std::string> playlistEntryPath(const std::filesystem::path& musicFolder,
                                             const std::string& playlistFolder, const std::string& entry)
{
    if (entry.empty() || entry.find('\0') != std::string::npos)
        return std::nullopt;
    std::string local = entry;
    // Tested before hasScheme, which would refuse "file:" like any other scheme.
    if (entry.starts_with("file:")) {
        const auto path = pathOfFileUrl(entry);
        // Checked again because "%00" becomes a null character only when decoded.
        if (!path || path->find('\0') != std::string::npos)
            return std::nullopt;
        local = *path;
    } else if (hasScheme(entry)) {
        return std::nullopt; // streams and other schemes are not files of the Music folder
    }
    const std::filesystem::path p(local);
    if (p.is_absolute()) {
        if (auto inside = insideFolder(p, musicFolder))
            return inside;
        // The playlist may name the folder by its real location.
        std::error_code ec;
        // If "/music" is a link to "/data/music", the entry "/data/music/a.mp3" is found inside
        // only by this second comparison. canonical fails when the folder does not exist.
        const std::filesystem::path realFolder = std::filesystem::canonical(musicFolder, ec);
        if (ec)
            return std::nullopt;
        return insideFolder(p, realFolder);
    }
    // Relative entries start at the playlist's own folder: "../rock/a.mp3" in "lists" gives
    // "rock/a.mp3", while "../../x" leaves the Music folder and is refused.
    return insideFolder(musicFolder / playlistFolder / p, musicFolder);
}

} // namespace mediaplayer

// Fuzzes the playlist parser and the mapping of its entries onto the Music folder. Invariants: every entry is
// non-empty, trimmed and valid UTF-8 once parsed, and every mapped path is relative, inside the folder (no
// ".." component) and free of NUL characters.
#include "platform/mediaplayer/M3uPlaylist.h"
#include "platform/mediaplayer/MediaText.h"

#include "fuzz/ReaderFuzzHarness.h"

#include <cctype>
#include <cstdint>
#include <string>

using fuzzharness::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const mediaplayer::M3uPlaylist playlist = mediaplayer::parseM3u(text);
    const std::filesystem::path music = "/music/root";
    for (const std::string& entry : playlist.entries) {
        check(!entry.empty() && !std::isspace(static_cast<unsigned char>(entry.front())) &&
              !std::isspace(static_cast<unsigned char>(entry.back())));
        check(mediaplayer::validUtf8(entry) == entry);
        for (const char* folder : {"", "Lists", "a/b"}) {
            const auto path = mediaplayer::playlistEntryPath(music, folder, entry);
            if (!path)
                continue;
            const std::filesystem::path p(*path);
            check(!path->empty() && p.is_relative() && path->find('\0') == std::string::npos);
            for (const auto& part : p)
                check(part != "..");
        }
    }
    return 0;
}

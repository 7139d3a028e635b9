#pragma once
// Texts read from files (tags, playlists) as valid UTF-8.
#include <string>

namespace mediaplayer
{

/// The text as valid UTF-8: unchanged when it is, else its bytes read as Latin-1.
std::string validUtf8(const std::string& text);

} // namespace mediaplayer

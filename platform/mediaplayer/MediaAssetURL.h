#pragma once
// Asset URLs of media items: "media-library://item/item.<extension>?id=<persistent ID>". The text carries
// the file's extension (so that readers are chosen by it) and the item's identity; the media library
// resolves it to the file, and nothing else does.
#include <cstdint>
#include <string>

namespace mediaplayer
{

/// The asset URL of an item.
std::string makeAssetURL(uint64_t persistentID, const std::string& extension);
/// True when the text uses the media library's scheme ("media-library:"), whether well formed or not.
bool isAssetURL(const std::string& text);
/// Splits a well-formed asset URL; false for anything else (other schemes, extra characters, an ID that is
/// 0 or does not fit 64 bits, an extension that is empty, too long or not lower-case letters and digits).
bool parseAssetURL(const std::string& url, uint64_t& persistentID, std::string& extension);
/// The file of an asset URL through the default media library: a well-formed URL whose ID the library knows,
/// whose extension is the item's, and whose file lies inside the Music folder. False otherwise.
bool resolveAssetURL(const std::string& url, std::string& path);

} // namespace mediaplayer

#pragma once
// Asset URLs of media items: "media-library://item/item.<extension>?id=<persistent ID>". The text carries
// the file's extension (so that readers are chosen by it) and the item's identity; the media library
// resolves it to the file, and nothing else does. The scheme lives here, below the media library, so that the file
// readers open such URLs without depending on the library; the library installs the resolver.
#include <cstdint>
#include <string>

namespace audiofile
{

/// The asset URL of an item.
std::string makeAssetURL(uint64_t persistentID, const std::string& extension);
/// True when the text uses the media library's scheme ("media-library:"), whether well formed or not.
bool isAssetURL(const std::string& text);
/// Splits a well-formed asset URL; false for anything else (other schemes, extra characters, an ID that is
/// 0 or does not fit 64 bits, an extension that is empty, too long or not lower-case letters and digits).
bool parseAssetURL(const std::string& url, uint64_t& persistentID, std::string& extension);
/// The file of an asset URL through the default media library: a well-formed URL whose ID the library knows,
/// whose extension is the item's, and whose file lies inside the Music folder. False otherwise (also in a program
/// without the media library).
bool resolveAssetURL(const std::string& url, std::string& path);

/// Finds the file of a media-library item by its persistent ID and extension; false when there is none.
using AssetResolver = bool (*)(uint64_t persistentID, const std::string& extension, std::string& path);
/// Installed by the media library (platform/mediaplayer) wherever it is part of the program.
void setAssetResolver(AssetResolver resolver);

} // namespace audiofile

#pragma once
// The metadata items of a media file at a "file:" URL, as key space, key and text value. Only the iTunes
// key space (MP4-family files) is offered, with the disc-compilation and album-artist keys.
#include <optional>
#include <string>
#include <vector>

namespace audiofile
{

extern const char* const kMetadataKeySpaceiTunes;
extern const char* const kMetadataiTunesKeyDiscCompilation;
extern const char* const kMetadataiTunesKeyAlbumArtist;

struct MetadataItem {
    std::string keySpace;
    std::string key;
    std::optional<std::string> stringValue; ///< the value as text, when it has one
};

/// Every metadata item of the file; empty when it cannot be opened.
std::vector<MetadataItem> urlAssetMetadata(const std::string& url);
/// The items with this key in this key space, in order.
std::vector<MetadataItem> metadataItemsFromArray(const std::vector<MetadataItem>& items, const std::string& key,
                                                 const std::string& keySpace);

} // namespace audiofile

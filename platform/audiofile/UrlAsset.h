#pragma once
// The metadata items of a media file at a "file:" URL, as key space, key and text value. Only the iTunes
// key space (MP4-family files) is offered, with the disc-compilation and album-artist keys. Also the
// asset's tracks: media type, format descriptions and estimated data rate.
#include "platform/audiofile/ExtAudioFile.h"

#include <cstddef>
#include <cstdint>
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

extern const char* const kMetadataKeySpaceID3; ///< "org.id3"

/// A picture of the asset's common metadata under the artwork key.
struct ArtworkItem {
    std::string keySpace;      ///< kMetadataKeySpaceID3 (MP3, AIFF), kMetadataKeySpaceiTunes (MP4 family), else empty
    std::vector<uint8_t> data; ///< the picture's bytes as stored
};

/// The attached pictures of the file at a "file:" or media-library URL, in stream order. A picture of more than
/// maxBytes bytes is left out without being copied. Empty when the file cannot be opened.
std::vector<ArtworkItem> urlAssetArtwork(const std::string& url, size_t maxBytes);

extern const char* const kMediaTypeAudio; ///< "soun"
extern const char* const kMediaTypeVideo; ///< "vide"

/// One track of an asset.
struct AssetTrack {
    std::string mediaType;                             ///< kMediaTypeAudio, kMediaTypeVideo or empty
    std::vector<StreamDescription> formatDescriptions; ///< audio tracks: one stream description
    float estimatedDataRate = 0.0f;                    ///< bits per second; 0 when unknown
};

/// The tracks of the media file at a URL, in stream order (attached pictures are not tracks); empty when it
/// cannot be opened.
std::vector<AssetTrack> urlAssetTracks(const std::string& url);
/// The tracks of that media type, in order.
std::vector<AssetTrack> tracksWithMediaType(const std::vector<AssetTrack>& tracks, const std::string& mediaType);

} // namespace audiofile

#pragma once
// A group of media items: an album, an artist's or a genre's songs, one song of a songs query, or a
// playlist (MPMediaPlaylist).
#include "platform/mediaplayer/MediaPlayerTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class MPMediaItem;

class MPMediaItemCollection
{
public:
    explicit MPMediaItemCollection(std::vector<std::shared_ptr<MPMediaItem>> items);
    virtual ~MPMediaItemCollection();

    const std::vector<std::shared_ptr<MPMediaItem>>& items() const { return collectionItems; }
    /// The first item, or null for an empty collection.
    std::shared_ptr<MPMediaItem> representativeItem() const;
    size_t count() const { return collectionItems.size(); }
    /// The media types of the items, combined.
    uint64_t mediaTypes() const;

private:
    std::vector<std::shared_ptr<MPMediaItem>> collectionItems;
};

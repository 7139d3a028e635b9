/*
 * Keeps an ordered group of shared items and works out its answers from them on each call.
 */
#include "platform/mediaplayer/MPMediaItemCollection.h"

#include "platform/mediaplayer/MPMediaItem.h"

MPMediaItemCollection::MPMediaItemCollection(std::vector<std::shared_ptr<MPMediaItem>> items)
    : collectionItems(std::move(items))
{
}

MPMediaItemCollection::~MPMediaItemCollection() = default;

std::shared_ptr<MPMediaItem> MPMediaItemCollection::representativeItem() const
{
    return collectionItems.empty() ? nullptr : collectionItems.front();
}

uint64_t MPMediaItemCollection::mediaTypes() const
{
    uint64_t types = 0;
    // Types combine as bits: 1 and 4 give 5, and an empty collection gives 0.
    for (const auto& item : collectionItems)
        types |= item->mediaType();
    return types;
}

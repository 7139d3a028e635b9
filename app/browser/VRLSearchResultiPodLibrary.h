#pragma once
// What the four media-library search providers share: a query of the library (cloud items left out) whose
// collections are tested through their representative items, field by field, and kept in the order of their
// keys without a leading article.
#include "app/browser/VLRSearchResult.h"
#include "app/browser/VRLMediaListData.h"
#include "app/browser/VRLSearchMatcher.h"

#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaItemCollection.h"
#include "platform/mediaplayer/MPMediaQuery.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VRLSearchResultiPodLibrary
{

/// A missing text counts as the empty text.
inline const std::string& textOf(const std::optional<std::string>& value)
{
    static const std::string empty;
    return value.has_value() ? *value : empty;
}

/// The collections of the query whose representative item `matches`, ordered by the article-free key of that
/// item; nothing (and no query run) for an empty matcher.
template <typename Matches, typename KeyOf>
std::vector<VRLMediaList::Collection> search(const VRLSearchMatcher& matcher, MPMediaQuery query, Matches matches,
                                             KeyOf keyOf)
{
    std::vector<VRLMediaList::Collection> found;
    std::vector<std::string> keys;
    if (matcher.isEmpty())
        return found;
    for (VRLMediaList::Collection& collection : VRLMediaList::collectionsOf(std::move(query))) {
        const std::shared_ptr<MPMediaItem> item = collection->representativeItem();
        if (item == nullptr || !matches(*item))
            continue;
        keys.push_back(VRLSearchMatcher::articleFreeSortKey(keyOf(*item)));
        found.push_back(std::move(collection));
    }
    VRLSearchMatcher::sortByKeys(found, keys);
    return found;
}

} // namespace VRLSearchResultiPodLibrary

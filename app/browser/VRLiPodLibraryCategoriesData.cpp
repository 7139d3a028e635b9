/*
 * Groups the library's songs by genre or composer, files the groups under section heads, and
 * answers the list screen's questions about a row. reload has to run before there are rows to ask
 * for; after that the row methods fetch their group through retrieveMediaItemCollection and give
 * an empty result when there is none. The kind chosen at construction decides the query, the name,
 * the default artwork and the album filter.
 */
#include "app/browser/VRLiPodLibraryCategoriesData.h"

#include "app/library/MPMediaItemNelto.h"
#include "app/library/VRLArtworkRetriever.h"

VRLiPodLibraryCategoriesData::VRLiPodLibraryCategoriesData(Kind kind, VRLListSections heads)
    : VRLMediaListData(std::move(heads)), listKind(kind)
{
}

// A missing tag becomes "", and row text, screen title and album filter all take the name from
// here, so they agree on what an untagged row is called.
std::string VRLiPodLibraryCategoriesData::nameOf(const MPMediaItem& item) const
{
    return (listKind == Kind::Genres ? item.genre() : item.composer()).value_or("");
}

void VRLiPodLibraryCategoriesData::reload()
{
    std::vector<VRLMediaList::Collection> groups;
    const MPMediaQuery query = listKind == Kind::Genres ? MPMediaQuery::genresQuery() : MPMediaQuery::composersQuery();
    for (VRLMediaList::Collection& group : VRLMediaList::collectionsOf(query)) {
        // The key function below dereferences the representative item unchecked, so groups without
        // one must be dropped first.
        if (group != nullptr && group->representativeItem() != nullptr)
            groups.push_back(std::move(group));
    }
    fill(groups, [this](const VRLMediaList::Collection& group) {
        const MPMediaItem& item = *group->representativeItem();
        // A composer's sort name is the key exactly as tagged; only a missing or empty one falls
        // through to the upper-cased name. A composer "The Quartet" with sort name "Quartet" is
        // filed by "Quartet", without it by the upper-cased full name.
        if (listKind == Kind::Composers) {
            std::string sortName = MPMediaItemNelto::sortComposer(item).value_or("");
            if (!sortName.empty())
                return sortName;
        }
        return VRLMediaList::upperCased(nameOf(item));
    });
}

VRLMediaList::Collection VRLiPodLibraryCategoriesData::retrieveMediaItemCollection(int64_t section, int64_t row) const
{
    const VRLMediaList::Collection* group = recordAt(section, row);
    return group != nullptr ? *group : nullptr;
}

std::optional<VRLiPodLibraryCategoriesData::Row> VRLiPodLibraryCategoriesData::rowAt(int64_t section, int64_t row) const
{
    VRLMediaList::Collection group = retrieveMediaItemCollection(section, row);
    // Both pointers are tested because nameOf takes a reference to the item.
    if (group == nullptr || group->representativeItem() == nullptr)
        return std::nullopt;
    Row texts;
    texts.name = nameOf(*group->representativeItem());
    texts.description = VRLMediaList::songsAndMinutes(group->items());
    texts.artworkItem = VRLMediaList::mostPlayedItem(*group);
    return texts;
}

juce::Image VRLiPodLibraryCategoriesData::retrieveArtworkImage(const MPMediaItem* item) const
{
    return VRLMediaList::rowArtwork(item, listKind == Kind::Genres ? &VRLArtworkRetriever::defaultArtworkGenres
                                                                   : &VRLArtworkRetriever::defaultArtworkComposers);
}

std::string VRLiPodLibraryCategoriesData::titleForRow(int64_t section, int64_t row) const
{
    VRLMediaList::Collection group = retrieveMediaItemCollection(section, row);
    // A missing row and an untagged one both give "", so a caller that must tell them apart checks
    // selectTableByIndex for null.
    return group != nullptr && group->representativeItem() != nullptr ? nameOf(*group->representativeItem()) : "";
}

std::unique_ptr<VRLiPodLibraryAlbumsData> VRLiPodLibraryCategoriesData::selectTableByIndex(int64_t section,
                                                                                           int64_t row) const
{
    VRLMediaList::Collection group = retrieveMediaItemCollection(section, row);
    if (group == nullptr || group->representativeItem() == nullptr)
        return nullptr;
    // The empty name is a filter too: the albums of the songs without a genre (composer).
    const std::string name = nameOf(*group->representativeItem());
    // The pushed list gets a copy of this list's section heads, and exactly one of the two filters
    // is set on it.
    auto albums = std::make_unique<VRLiPodLibraryAlbumsData>(VRLiPodLibraryAlbumsData::Kind::Albums, heads);
    if (listKind == Kind::Genres)
        albums->setGenreFiltered(name);
    else
        albums->setComposerFiltered(name);
    return albums;
}

#include "platform/mediaplayer/MPMediaQuery.h"

#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaPlaylist.h"
#include "platform/mediaplayer/MediaLibraryContents.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace
{

MPMediaQuery musicQuery(MPMediaGrouping grouping)
{
    MPMediaQuery query;
    query.addFilterPredicate(
        MPMediaPropertyPredicate::predicateWithValue(uint64_t(MPMediaTypeMusic), MPMediaItemPropertyMediaType));
    query.setGroupingType(grouping);
    return query;
}

using Records = std::vector<const MediaItemRecord*>;

// Song order: title, artist, album, then the ID so that equal names keep one order.
bool titleOrder(const MediaItemRecord* a, const MediaItemRecord* b)
{
    return std::tie(a->titleKey, a->artistKey, a->albumKey, a->persistentID) <
           std::tie(b->titleKey, b->artistKey, b->albumKey, b->persistentID);
}

// Track order inside an album.
bool trackOrder(const MediaItemRecord* a, const MediaItemRecord* b)
{
    return std::tie(a->discNumber, a->albumTrackNumber, a->titleKey, a->persistentID) <
           std::tie(b->discNumber, b->albumTrackNumber, b->titleKey, b->persistentID);
}

// Album, then track order.
bool albumTrackOrder(const MediaItemRecord* a, const MediaItemRecord* b)
{
    return std::tie(a->albumKey, a->albumPersistentID) < std::tie(b->albumKey, b->albumPersistentID) ||
           (a->albumPersistentID == b->albumPersistentID && trackOrder(a, b));
}

struct Group {
    std::string sortKey;
    std::string identity; // tells groups with equal sort keys apart
    Records records;
};

// The group key (name as stored) and sort key of a record under a grouping.
std::pair<std::string, std::string> groupOf(const MediaItemRecord& r, MPMediaGrouping grouping)
{
    switch (grouping) {
    case MPMediaGroupingAlbum:
        return {std::to_string(r.albumPersistentID), r.albumKey};
    case MPMediaGroupingArtist:
        return {r.artist.value_or(""), r.artistKey};
    case MPMediaGroupingAlbumArtist:
        return {mediaplayer::albumArtistOf(r).value_or(""), r.albumArtistKey};
    case MPMediaGroupingComposer:
        return {r.composer.value_or(""), r.composerKey};
    case MPMediaGroupingGenre:
        return {r.genre.value_or(""), r.genreKey};
    default:
        return {std::to_string(r.persistentID), r.titleKey}; // one group per song
    }
}

} // namespace

MPMediaQuery::MPMediaQuery() = default;

MPMediaQuery MPMediaQuery::songsQuery()
{
    return musicQuery(MPMediaGroupingTitle);
}

MPMediaQuery MPMediaQuery::albumsQuery()
{
    return musicQuery(MPMediaGroupingAlbum);
}

MPMediaQuery MPMediaQuery::artistsQuery()
{
    return musicQuery(MPMediaGroupingArtist);
}

MPMediaQuery MPMediaQuery::composersQuery()
{
    return musicQuery(MPMediaGroupingComposer);
}

MPMediaQuery MPMediaQuery::genresQuery()
{
    return musicQuery(MPMediaGroupingGenre);
}

MPMediaQuery MPMediaQuery::compilationsQuery()
{
    MPMediaQuery query = musicQuery(MPMediaGroupingAlbum);
    query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(true, MPMediaItemPropertyIsCompilation));
    return query;
}

MPMediaQuery MPMediaQuery::playlistsQuery()
{
    MPMediaQuery query;
    query.setGroupingType(MPMediaGroupingPlaylist);
    return query;
}

void MPMediaQuery::addFilterPredicate(const MPMediaPropertyPredicate& predicate)
{
    predicates.push_back(predicate);
}

std::vector<std::shared_ptr<MPMediaItem>> MPMediaQuery::items() const
{
    std::vector<std::shared_ptr<MPMediaItem>> all;
    for (const auto& collection : collections())
        all.insert(all.end(), collection->items().begin(), collection->items().end());
    return all;
}

std::vector<std::shared_ptr<MPMediaItemCollection>> MPMediaQuery::collections() const
{
    const std::shared_ptr<const MediaLibraryContents> contents = MPMediaLibrary::defaultMediaLibrary()->contents();
    // Every record lies in contents->items: one slot per record, looked up by its index. A record is judged
    // on an item on the stack; only a matching one gets an item of its own (searches run this per keystroke
    // over the whole library).
    enum class Judged : uint8_t { notYet, matches, fails };
    std::vector<Judged> judged(contents->items.size(), Judged::notYet);
    std::vector<std::shared_ptr<MPMediaItem>> made(contents->items.size());
    // The item of a record when every predicate holds, else null.
    auto matching = [&](const MediaItemRecord& r) -> std::shared_ptr<MPMediaItem> {
        const auto index = static_cast<size_t>(&r - contents->items.data());
        if (judged[index] == Judged::notYet) {
            bool ok = true;
            if (!predicates.empty()) {
                const MPMediaItem probe(contents, &r);
                ok = std::all_of(predicates.begin(), predicates.end(),
                                 [&](const MPMediaPropertyPredicate& p) { return p.evaluate(probe); });
            }
            judged[index] = ok ? Judged::matches : Judged::fails;
            if (ok)
                made[index] = std::make_shared<MPMediaItem>(contents, &r);
        }
        return made[index];
    };
    auto itemsOf = [&](const Records& records) {
        std::vector<std::shared_ptr<MPMediaItem>> items;
        for (const MediaItemRecord* r : records)
            items.push_back(matching(*r));
        return items;
    };

    std::vector<std::shared_ptr<MPMediaItemCollection>> result;
    if (groupingType_ == MPMediaGroupingPlaylist) {
        std::vector<const MediaPlaylistRecord*> playlists;
        for (const MediaPlaylistRecord& p : contents->playlists)
            playlists.push_back(&p);
        std::sort(playlists.begin(), playlists.end(), [](const auto* a, const auto* b) {
            return std::tie(a->nameKey, a->relativePath) < std::tie(b->nameKey, b->relativePath);
        });
        for (const MediaPlaylistRecord* p : playlists) {
            std::vector<std::shared_ptr<MPMediaItem>> items;
            for (const size_t index : p->items)
                if (auto item = matching(contents->items[index]))
                    items.push_back(std::move(item));
            result.push_back(std::make_shared<MPMediaPlaylist>(p->persistentID, p->name, std::move(items)));
        }
        return result;
    }

    if (groupingType_ == MPMediaGroupingTitle) {
        Records records;
        for (const MediaItemRecord& r : contents->items)
            if (matching(r) != nullptr)
                records.push_back(&r);
        std::sort(records.begin(), records.end(), titleOrder);
        for (const MediaItemRecord* r : records)
            result.push_back(std::make_shared<MPMediaItemCollection>(itemsOf({r})));
        return result;
    }

    std::map<std::string, Group> groups;
    for (const MediaItemRecord& r : contents->items) {
        if (matching(r) == nullptr)
            continue;
        auto [identity, sortKey] = groupOf(r, groupingType_);
        Group& g = groups[identity];
        g.sortKey = std::move(sortKey);
        g.identity = identity;
        g.records.push_back(&r);
    }
    std::vector<Group*> ordered;
    for (auto& entry : groups) {
        Group& g = entry.second;
        std::sort(g.records.begin(), g.records.end(),
                  groupingType_ == MPMediaGroupingAlbum ? trackOrder : albumTrackOrder);
        // An album sorts by its first track's title fields (a group may mix sort titles).
        g.sortKey = groupOf(*g.records.front(), groupingType_).second;
        ordered.push_back(&g);
    }
    std::sort(ordered.begin(), ordered.end(), [](const Group* a, const Group* b) {
        return std::tie(a->sortKey, a->identity) < std::tie(b->sortKey, b->identity);
    });
    for (const Group* g : ordered)
        result.push_back(std::make_shared<MPMediaItemCollection>(itemsOf(g->records)));
    return result;
}

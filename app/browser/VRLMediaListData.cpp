/*
 * Supplies media-library lists with collections, song entries, row texts, artwork and the outcome
 * of a tap. NowPlaying is a snapshot of the host's current song and status, and rows compared with
 * the same snapshot get consistent marks. VRLMediaFormatLookup works out song formats on a serial
 * background queue and returns to the main queue, where it fills its cache and updates the row if
 * that still shows the song.
 */
#include "app/browser/VRLMediaListData.h"

#include "app/browser/VRLListTexts.h"
#include "app/host/VRLHost.h"
#include "app/library/MPMediaItemNelto.h"
#include "app/library/VRLArtworkRetriever.h"

#include "platform/mediaplayer/MPMediaPropertyPredicate.h"
#include "platform/text/StringTransform.h"

namespace VRLMediaList
{

std::vector<Collection> collectionsOf(MPMediaQuery query)
{
    // Keeps only items whose cloud flag is false. The filter has to be added before the
    // collections are read.
    query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(false, MPMediaItemPropertyIsCloudItem));
    return query.collections();
}

VRLSongInfo songEntry(const Item& item, uint8_t listType, uint64_t playOrder, uint64_t playlistID)
{
    VRLPlaylistIdentifier list;
    // Marked as filled even when play order and playlist ID are both 0, the values
    // albumTrackIsNowPlaying looks for.
    list.isEmpty = false;
    list.songListType = listType;
    list.playlistPlayOrder = playOrder;
    list.playlistID = playlistID;
    return VRLSongInfo(item, list);
}

NowPlaying NowPlaying::of(VRLHost* host)
{
    NowPlaying now;
    // Without a host the snapshot keeps its default values.
    if (host != nullptr) {
        now.current = host->getCurrentSongIdentifier();
        now.status = host->getPlayerStatus();
    }
    return now;
}

bool songRowIsNowPlaying(const VRLSongIdentifier& row, const NowPlaying& now)
{
    // A song can stand twice in one playlist or in several, so the song ID alone would mark too
    // many rows; play order and playlist ID single out the entry being played. Any status other
    // than Play leaves the row unmarked.
    return now.status == VRLPlayerStatus::Play && row.isiPodLibrary == now.current.isiPodLibrary &&
           row.songID == now.current.songID &&
           row.playlistInfo.playlistPlayOrder == now.current.playlistInfo.playlistPlayOrder &&
           row.playlistInfo.playlistID == now.current.playlistInfo.playlistID;
}

bool albumTrackIsNowPlaying(uint64_t persistentID, const NowPlaying& now)
{
    // Both list values must be 0, so a song being played with playlist ID 5 does not mark its
    // album track.
    return now.status == VRLPlayerStatus::Play && now.current.isiPodLibrary && now.current.songID == persistentID &&
           now.current.playlistInfo.playlistPlayOrder == 0 && now.current.playlistInfo.playlistID == 0;
}

bool albumRowIsNowPlaying(const MPMediaItemCollection& album, const NowPlaying& now)
{
    // Tested first, so the album's items are walked only when the current song was started from an
    // album list.
    if (!now.current.isiPodLibrary || now.current.playlistInfo.songListType != VRLSongListTypeAlbum)
        return false;
    for (const Item& item : album.items()) {
        if (item != nullptr && item->persistentID() == now.current.songID)
            return now.status == VRLPlayerStatus::Play;
    }
    return false;
}

Item mostPlayedItem(const MPMediaItemCollection& group)
{
    Item best;
    uint64_t bestCount = 0;
    for (const Item& item : group.items()) {
        // With >= an item with 0 plays still replaces the empty start, and the later one wins a
        // tie: counts 3, 5, 5 give the third item. The result is null only when the group holds no
        // item.
        if (item != nullptr && item->playCount() >= bestCount) {
            best = item;
            bestCount = item->playCount();
        }
    }
    return best;
}

// Null entries add nothing, and an empty list gives 0.0, for which songsAndMinutes shows no
// minutes.
double totalDuration(const std::vector<Item>& items)
{
    double total = 0.0;
    for (const Item& item : items) {
        if (item != nullptr)
            total += item->playbackDuration();
    }
    return total;
}

std::string songsAndMinutes(const std::vector<Item>& items)
{
    return VRLListTexts::songCountAndMinutes(static_cast<int64_t>(items.size()), totalDuration(items));
}

std::string upperCased(const std::string& text)
{
    return platformtext::uppercaseString(text);
}

SongRow songRowOf(const MPMediaItem& item)
{
    return {MPMediaItemNelto::validatedTitle(item), MPMediaItemNelto::validatedArtist(item),
            MPMediaItemNelto::validatedAlbumTitle(item), MPMediaItemNelto::isExportable(item)};
}

juce::Image rowArtwork(const MPMediaItem* item, juce::Image (*defaultArtwork)())
{
    juce::Image image = VRLArtworkRetriever::retrieveWithMPMediaItem(item, ArtworkSize{60.0, 60.0});
    // The default is produced only when the retriever returned no valid image, so defaultArtwork
    // must be callable then.
    return image.isValid() ? image : defaultArtwork();
}

TapResult selectSong(const VRLSongInfo* song, const std::vector<VRLSongInfo>& list)
{
    TapResult result;
    // No song means no action: the result goes back with its default values.
    if (song == nullptr)
        return result;
    const auto item = song->mediaItem();
    // A song without a media item, or with one that cannot be exported, does not reach the
    // importer; the result carries the alert instead.
    if (item == nullptr || !MPMediaItemNelto::isExportable(*item)) {
        result.action = TapResult::Action::Alert;
        result.alert = VRLiPodLibraryImporter::showAlertUnimportableSong();
        return result;
    }
    result.action =
        VRLiPodLibraryImporter::import(*song, list) ? TapResult::Action::Imported : TapResult::Action::ImportFailed;
    return result;
}

} // namespace VRLMediaList

// The serial queue runs lookups one at a time in the order requested, on top of the high-priority
// global queue. A name of "songs" gives a label ending in ".songs.formatretriever".
VRLMediaFormatLookup::VRLMediaFormatLookup(const std::string& name)
    : state(std::make_shared<State>()),
      queue(dispatch::createSerialQueue(std::string(VRLHost::kApplicationIdentifier) + "." + name + ".formatretriever",
                                        &dispatch::globalQueue(dispatch::QueuePriority::High)))
{
}

VRLMediaFormatLookup::~VRLMediaFormatLookup() = default;

const std::string& VRLMediaFormatLookup::queueLabel() const
{
    return queue->label();
}

// A miss returns the unknown-format text and starts no lookup; that takes a call to lookUp.
std::string VRLMediaFormatLookup::cachedFormat(uint64_t persistentID) const
{
    auto found = state->cache.find(persistentID);
    return found != state->cache.end() ? found->second : MPMediaItemNelto::_localizableString_UnknownFormat();
}

// Tells a stored result from the placeholder text cachedFormat returns on a miss.
bool VRLMediaFormatLookup::hasCachedFormat(uint64_t persistentID) const
{
    return state->cache.count(persistentID) != 0;
}

// Queues work on each call with an item, even if its format is already cached, so a caller
// avoiding repeats asks hasCachedFormat first.
void VRLMediaFormatLookup::lookUp(std::shared_ptr<const MPMediaItem> item, std::function<bool(uint64_t)> stillShows,
                                  std::function<void(const std::string&)> apply)
{
    if (item == nullptr)
        return;
    // The queued work holds the cache alive until it has run, as the list's own work would hold the list.
    std::shared_ptr<State> keep = state;
    queue->async([keep, item, stillShows = std::move(stillShows), apply = std::move(apply)]() mutable {
        std::string format = MPMediaItemNelto::format(*item);
        // The cache has no lock. It is written only on the main queue, so the two cache readers
        // above must be called there as well.
        dispatch::mainQueue().async([keep, id = item->persistentID(), format = std::move(format),
                                     stillShows = std::move(stillShows), apply = std::move(apply)] {
            // Stored before the row is checked, so the format is kept even when the row has moved
            // on to another song and apply is skipped.
            keep->cache[id] = format;
            if (stillShows && stillShows(id) && apply)
                apply(format);
        });
    });
}

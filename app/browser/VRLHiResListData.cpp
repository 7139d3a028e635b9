/*
 * Carries the shared behaviour of the hi-res lists: following library changes, picking an index
 * head for a key, and handing songs to the host. A library notification hops to the main queue and
 * ends in songsUpdated, which drives the subclass's loadData and the screen's handlers. A tap goes
 * through playFromList, which compares the host's current song with the tapped one before
 * replacing the host's song list. The alive token ties queued blocks to the object's lifetime.
 */
#include "app/browser/VRLHiResListData.h"

#include "app/browser/VRLListTexts.h"

#include "app/host/VRLHost.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongQuery.h"

#include "platform/text/CharacterSet.h"

VRLHiResListDataBase::VRLHiResListDataBase(const std::string& screenName, bool kanaHeads, SongLibrary& library)
    : VRLHiResListDataBase(kanaHeads, library,
                           std::string(VRLHost::kApplicationIdentifier) + "." + screenName + ".artworkretriever")
{
}

VRLHiResListDataBase::VRLHiResListDataBase(bool kanaHeads, SongLibrary& library, const std::string& queueLabel)
    : sections(kanaHeads), lib(library),
      serial_queue(dispatch::createSerialQueue(queueLabel, &dispatch::globalQueue(dispatch::QueuePriority::High)))
{
}

VRLHiResListDataBase::~VRLHiResListDataBase()
{
    // Removing the observer first stops new posts from scheduling work; expiring the token then
    // turns blocks already waiting on the main queue into no-ops.
    libraryObserver.reset();
    alive.reset();
}

void VRLHiResListDataBase::startObservingLibrary()
{
    // A second call does nothing, so the observer is registered once; stopObservingLibrary clears
    // the flag, which lets observing start again.
    if (observing)
        return;
    observing = true;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The blocks capture a weak token because they hold a raw this, which does not keep the object
    // alive.
    std::weak_ptr<int> token = alive;
    libraryObserver = platform::ScopedObserver(
        center, center.addObserver(HighResolutionSongLibrary::songsUpdatedNotification,
                                   [this, token](const std::string&, const void*, const auto&) {
                                       // Posted on any queue: the data and the table belong to the main thread.
                                       dispatch::mainQueue().async([this, token] {
                                           // songsUpdated is virtual and touches members, so the
                                           // token must be checked before the call.
                                           if (token.lock() != nullptr)
                                               songsUpdated();
                                       });
                                   }));
}

void VRLHiResListDataBase::stopObservingLibrary()
{
    libraryObserver.reset();
    observing = false;
}

void VRLHiResListDataBase::songsUpdated()
{
    // The pop needs both the screen's flag, false by default, and a handler. The table reload has
    // to follow loadData, or the table would ask for the old sections and rows.
    if (popsOnLibraryChange && popToRoot)
        popToRoot();
    loadData();
    if (reloadTable)
        reloadTable();
}

size_t VRLHiResListDataBase::sectionOfKey(const std::string& key) const
{
    static const platformtext::CharacterSet punctuation = platformtext::CharacterSet::punctuationCharacterSet();
    static const platformtext::CharacterSet symbols = platformtext::CharacterSet::symbolCharacterSet();
    // Keep everything up to the third character that the removal keeps (two suffice; one more for margin).
    int kept = 0;
    size_t i = 0;
    // Only characters that survive the removal count towards the three. For "(The Long Song" the
    // bracket is skipped, T, h and e are counted, and the loop stops at i = 4, so "(The" is what
    // gets filed.
    while (i < key.size() && kept < 3) {
        const auto lead = static_cast<unsigned char>(key[i]);
        // The lead byte gives the length of the UTF-8 sequence, so i moves by whole characters and
        // the cut never splits a valid one.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // This test also keeps the continuation reads below inside the key when its last sequence
        // is cut short.
        if (length > 3 || i + length > key.size()) {
            ++kept; // beyond the basic plane (or malformed): never removed unit by unit as a whole
        } else {
            char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
            // Each continuation byte adds six bits: for C3 A9 the lead leaves 3, and (3 << 6) |
            // 0x29 gives 0xE9.
            for (size_t k = 1; k < length; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(key[i + k]) & 0x3F);
            const auto unit = static_cast<char16_t>(cp);
            if (!punctuation.characterIsMember(unit) && !symbols.characterIsMember(unit))
                ++kept;
        }
        i += length;
    }
    // A truncated last sequence can push i past the end, hence >= rather than ==; short or empty
    // keys are passed on whole.
    return sections.sectionOfKey(i >= key.size() ? key : key.substr(0, i));
}

std::string VRLHiResListDataBase::describeSongs(const SongArray& songs)
{
    double seconds = 0.0;
    for (const SongPropertyPtr& song : songs)
        if (song != nullptr)
            seconds += song->playbackDuration();
    return VRLListTexts::songCountAndMinutes(static_cast<int64_t>(songs.size()), seconds);
}

VRLSongIdentifier VRLHiResListDataBase::songEntry(const SongProperty& song, uint8_t songListType)
{
    VRLSongIdentifier entry;
    entry.isEmpty = false;
    entry.isiPodLibrary = false;
    // The identifier is what deletion and artwork requests go by, whereas the now-playing checks
    // compare file paths.
    entry.songID = song.identifier();
    entry.filePath = song.filePath().value_or(std::string());
    entry.playlistInfo.isEmpty = false;
    entry.playlistInfo.songListType = songListType;
    entry.playlistInfo.playlistPlayOrder = 0;
    entry.playlistInfo.playlistID = 0;
    return entry;
}

bool VRLHiResListDataBase::isPlayingSong(const VRLHost* host, const SongProperty* song)
{
    if (!hostIsPlaying(host))
        return false;
    // A song without a path never counts as playing, and the test also guards the dereference
    // below.
    if (song == nullptr || !song->filePath().has_value())
        return false;
    return *song->filePath() == host->getCurrentSongIdentifier().filePath;
}

bool VRLHiResListDataBase::isDeletable(const SongProperty* song) const
{
    return song != nullptr && lib.isDeletableSong(song->identifier());
}

bool VRLHiResListDataBase::deleteSongFile(const SongProperty* song)
{
    // Short-circuiting keeps the order: null check, then permission, then the deletion itself, so
    // a song the library calls undeletable is never passed to deleteSong.
    return song != nullptr && lib.isDeletableSong(song->identifier()) && lib.deleteSong(song->identifier());
}

bool VRLHiResListDataBase::hostIsPlaying(const VRLHost* host)
{
    return host != nullptr && host->getPlayerStatus() == VRLPlayerStatus::Play;
}

std::string VRLHiResListDataBase::currentSongPath(const VRLHost* host, SongLibrary& library)
{
    if (host == nullptr)
        return {};
    const VRLSongIdentifier current = host->getCurrentSongIdentifier();
    // A songID of 0 stands for no current song, so its path is not looked at.
    if (current.songID == 0)
        return {};
    if (current.isiPodLibrary)
        return current.filePath;
    // For hi-res songs the path returned is the library record's own, so a song the library no
    // longer finds yields an empty string.
    const SongPropertyPtr song = library.queryOneSong(SongQuery::initWithFilePath(current.filePath));
    return song != nullptr ? song->filePath().value_or(std::string()) : std::string();
}

bool VRLHiResListDataBase::playFromList(VRLHost* host, SongLibrary& library, const SongProperty& tapped,
                                        const SongArray& list, uint8_t songListType)
{
    if (host == nullptr)
        return false;
    const VRLSongIdentifier current = host->getCurrentSongIdentifier();
    const std::string path = currentSongPath(host, library);
    // The list kind must match too: the same file tapped in a list with another songListType is
    // started again with an entry of the new kind.
    const bool sameSongSameKind = tapped.filePath().has_value() && *tapped.filePath() == path &&
                                  current.playlistInfo.songListType == songListType;
    if (!sameSongSameKind)
        host->playSong(songEntry(tapped, songListType), true);
    // Null songs are left out, so the host's list can be shorter than the one passed in.
    std::vector<VRLSongIdentifier> entries;
    entries.reserve(list.size());
    for (const SongPropertyPtr& song : list)
        if (song != nullptr)
            entries.push_back(songEntry(*song, songListType));
    host->setSongList(entries);
    platform::NotificationCenter::defaultCenter().post(songSelectedNotification);
    return true;
}

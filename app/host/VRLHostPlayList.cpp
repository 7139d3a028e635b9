#include "app/host/VRLHostPlayList.h"

#include "app/services/VRLSettingController.h"

#include <algorithm>
#include <utility>

namespace
{

/// The shuffle's generator: seeded once per run, so that shuffles made within the same second still differ.
/// Main thread only, as the song lists are.
std::mt19937& shuffleGenerator()
{
    static std::mt19937 generator(std::random_device{}());
    return generator;
}

} // namespace

bool VRLHostPlayList::sameEntry(const VRLSongIdentifier& a, const VRLSongIdentifier& b)
{
    return a.isiPodLibrary == b.isiPodLibrary && a.songID == b.songID &&
           a.playlistInfo.songListType == b.playlistInfo.songListType &&
           a.playlistInfo.playlistPlayOrder == b.playlistInfo.playlistPlayOrder &&
           a.playlistInfo.playlistID == b.playlistInfo.playlistID;
}

int VRLHostPlayList::indexOf(const std::vector<VRLSongIdentifier>& list, const VRLSongIdentifier& song)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (sameEntry(list[i], song))
            return static_cast<int>(i);
    }
    return -1;
}

const std::vector<VRLSongIdentifier>& VRLHostPlayList::active() const
{
    return isShuffleMode(mode()) ? shuffledSongList : songList;
}

bool VRLHostPlayList::playsContinuously() const
{
    const VRLPlayerMode m = mode();
    return isRepeat() || m == VRLPlayerMode::ListOrder || m == VRLPlayerMode::Shuffle;
}

void VRLHostPlayList::setSongs(const std::vector<VRLSongIdentifier>& list, const VRLSongIdentifier& current)
{
    if (&list != &songList) {
        songList = list;
        position = -1;
    }
    shuffle(current);
}

int VRLHostPlayList::activeIndexOfPosition() const
{
    if (position < 0 || static_cast<size_t>(position) >= songList.size())
        return -1;
    if (!isShuffleMode(mode()))
        return position;
    const auto found = std::find(shuffledOrigin.begin(), shuffledOrigin.end(), position);
    return found != shuffledOrigin.end() ? static_cast<int>(found - shuffledOrigin.begin()) : -1;
}

int VRLHostPlayList::currentIndex(const VRLSongIdentifier& current) const
{
    const std::vector<VRLSongIdentifier>& list = active();
    const int kept = activeIndexOfPosition();
    if (kept >= 0 && static_cast<size_t>(kept) < list.size() && sameEntry(list[static_cast<size_t>(kept)], current))
        return kept;
    return indexOf(list, current);
}

int VRLHostPlayList::currentEntry(const VRLSongIdentifier& current) const
{
    if (position >= 0 && static_cast<size_t>(position) < songList.size() &&
        sameEntry(songList[static_cast<size_t>(position)], current))
        return position;
    return indexOf(songList, current);
}

void VRLHostPlayList::setCurrentIndex(int index)
{
    if (!isShuffleMode(mode())) {
        setCurrentEntry(index);
        return;
    }
    position = index >= 0 && static_cast<size_t>(index) < shuffledOrigin.size()
                   ? shuffledOrigin[static_cast<size_t>(index)]
                   : -1;
}

void VRLHostPlayList::setCurrentEntry(int index)
{
    position = index >= 0 && static_cast<size_t>(index) < songList.size() ? index : -1;
}

void VRLHostPlayList::shuffle(const VRLSongIdentifier& current)
{
    shuffle(current, shuffleGenerator());
}

void VRLHostPlayList::shuffle(const VRLSongIdentifier& current, std::mt19937& generator)
{
    shuffledSongList = songList;
    const size_t n = shuffledSongList.size();
    shuffledOrigin.resize(n);
    for (size_t k = 0; k < n; ++k)
        shuffledOrigin[k] = static_cast<int>(k);
    if (n < 2)
        return;
    size_t fixed = 0;
    if (current.songID != 0) {
        // The current song's own entry goes first: the one it was loaded from when that is known (a list may
        // name the song more than once), else the first with its identifier.
        size_t k = n;
        if (position >= 0 && static_cast<size_t>(position) < n &&
            songList[static_cast<size_t>(position)].songID == current.songID)
            k = static_cast<size_t>(position);
        for (size_t i = 0; i < n && k == n; ++i) {
            if (shuffledSongList[i].songID == current.songID)
                k = i;
        }
        if (k < n) {
            shuffledSongList[k] = shuffledSongList[0];
            shuffledSongList[0] = current;
            std::swap(shuffledOrigin[k], shuffledOrigin[0]);
            fixed = 1;
        }
    }
    // Fisher-Yates over the entries after the fixed first one.
    const size_t m = n - fixed;
    if (m > 1) {
        for (size_t i = m; i >= 2; --i) {
            const size_t j = fixed + std::uniform_int_distribution<size_t>(0, i - 1)(generator);
            std::swap(shuffledSongList[fixed + i - 1], shuffledSongList[j]);
            std::swap(shuffledOrigin[fixed + i - 1], shuffledOrigin[j]);
        }
    }
}

bool VRLHostPlayList::adjacentEntry(bool next, const VRLSongIdentifier& current,
                                    const std::function<bool(const VRLSongIdentifier&)>& playable,
                                    VRLSongIdentifier& out) const
{
    const std::vector<VRLSongIdentifier>& list = active();
    if (list.empty())
        return false;
    const int n = static_cast<int>(list.size());
    const int cur = currentIndex(current);
    if (!isRepeat() && next && cur == n - 1)
        return false;
    const int direction = (next || cur == -1) ? 1 : -1;
    for (int i = cur + direction; i >= 0 && i < n; i += direction) {
        if (playable(list[static_cast<size_t>(i)])) {
            out = list[static_cast<size_t>(i)];
            return true;
        }
    }
    return false;
}

VRLHostPlayList::AdjacentSearch VRLHostPlayList::adjacentSearch(bool next, const VRLSongIdentifier& current) const
{
    AdjacentSearch search;
    const std::vector<VRLSongIdentifier>& list = active();
    if (list.empty())
        return search;
    const int n = static_cast<int>(list.size());
    const int cur = currentIndex(current);
    const bool rep = isRepeat();
    search.count = n;
    search.current = cur;
    if (!rep && next && cur == n - 1)
        return search;
    search.none = false;
    search.forward = next || cur == -1;
    search.direction = search.forward ? 1 : -1;
    search.first = cur + search.direction;
    search.end = search.forward ? n : -1;
    const VRLPlayerMode m = mode();
    search.wraps = rep && (m == VRLPlayerMode::ListOrder || m == VRLPlayerMode::Shuffle) && cur != -1;
    search.wrapStart = search.forward ? 0 : n - 1;
    return search;
}

int32_t VRLHostPlayList::offset(const VRLSongIdentifier& from, const VRLSongIdentifier& to,
                                const VRLSongIdentifier& current) const
{
    const std::vector<VRLSongIdentifier>& list = active();
    if (list.empty())
        return 0;
    const int a = sameEntry(from, current) ? currentIndex(current) : indexOf(list, from);
    const int b = sameEntry(to, current) ? currentIndex(current) : indexOf(list, to);
    if (a < 0 || b < 0)
        return 0;
    return b - a;
}

void VRLHostPlayList::revalidate(const std::function<void(VRLSongIdentifier&)>& identifierOf)
{
    for (VRLSongIdentifier& entry : songList)
        identifierOf(entry);
    for (VRLSongIdentifier& entry : shuffledSongList)
        identifierOf(entry);
}

void VRLHostPlayList::restore(const VRLSettingController& settings,
                              const std::function<std::string(const VRLSongIdentifier&)>& filePathOf)
{
    auto convert = [&filePathOf](std::vector<VRLSongIdentifier> records) {
        for (VRLSongIdentifier& entry : records) {
            entry.isEmpty = false;
            entry.playlistInfo.isEmpty = false;
            entry.filePath.clear();
            if (!entry.isiPodLibrary)
                entry.filePath = filePathOf(entry);
        }
        return records;
    };
    songList = convert(settings.getSongOrder());
    shuffledSongList = convert(settings.getShuffledSongOrder());
    position = -1;
    // Which entry of the list each shuffled entry stands for: the first one not yet taken that is the same entry
    // (the first shuffled entry is a copy of the song it was shuffled around, so its song alone may match).
    shuffledOrigin.assign(shuffledSongList.size(), -1);
    std::vector<bool> taken(songList.size(), false);
    auto take = [&](size_t i, auto matches) {
        for (size_t k = 0; k < songList.size(); ++k) {
            if (!taken[k] && matches(songList[k], shuffledSongList[i])) {
                taken[k] = true;
                shuffledOrigin[i] = static_cast<int>(k);
                return;
            }
        }
    };
    for (size_t i = 0; i < shuffledSongList.size(); ++i)
        take(i, sameEntry);
    for (size_t i = 0; i < shuffledSongList.size(); ++i) {
        if (shuffledOrigin[i] < 0)
            take(i, [](const VRLSongIdentifier& a, const VRLSongIdentifier& b) { return a.songID == b.songID; });
    }
}

#include "app/host/VRLHostPlayList.h"

#include "app/services/VRLSettingController.h"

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
    if (&list != &songList)
        songList = list;
    shuffle(current);
}

void VRLHostPlayList::shuffle(const VRLSongIdentifier& current)
{
    shuffle(current, shuffleGenerator());
}

void VRLHostPlayList::shuffle(const VRLSongIdentifier& current, std::mt19937& generator)
{
    shuffledSongList = songList;
    const size_t n = shuffledSongList.size();
    if (n < 2)
        return;
    size_t fixed = 0;
    if (current.songID != 0) {
        for (size_t k = 0; k < n; ++k) {
            if (shuffledSongList[k].songID == current.songID) {
                shuffledSongList[k] = shuffledSongList[0];
                shuffledSongList[0] = current;
                fixed = 1;
                break;
            }
        }
    }
    // Fisher-Yates over the entries after the fixed first one.
    const size_t m = n - fixed;
    if (m > 1) {
        for (size_t i = m; i >= 2; --i) {
            const size_t j = fixed + std::uniform_int_distribution<size_t>(0, i - 1)(generator);
            std::swap(shuffledSongList[fixed + i - 1], shuffledSongList[j]);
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
    const int cur = indexOf(list, current);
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
    const int cur = indexOf(list, current);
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

int32_t VRLHostPlayList::offset(const VRLSongIdentifier& from, const VRLSongIdentifier& to) const
{
    const std::vector<VRLSongIdentifier>& list = active();
    if (list.empty())
        return 0;
    const int a = indexOf(list, from);
    const int b = indexOf(list, to);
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
}

#pragma once
// The host's play list: the song list in the order it was given, its shuffled copy, the play mode and repeat,
// and what follows from them alone: which list is active, where an entry stands in it, which entries a move to
// the next or previous song tries and in what order, the shuffle itself. Loading songs is the host's; this class
// only decides indices. A list may name one song more than once: where the current song stands is kept as an
// index (its entry in the list as given), and an entry is looked up by its identifier only where that index is
// not known or no longer names the current song. Main thread, except the mode and repeat words, which any thread
// may read.
#include "app/library/VRLSongIdentifier.h"
#include "app/services/VRLPlaybackStates.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

class VRLSettingController;

class VRLHostPlayList
{
public:
    /// The entries a move to the adjacent song tries, in the active list: first from `first` by `direction` up to
    /// (not including) `end`; then, when none of those loaded and `wraps` holds, from `wrapStart` by `direction`
    /// up to and including `current`. `none` when the move has nothing to try at all (an empty list, or the last
    /// entry without repeat going forward).
    struct AdjacentSearch {
        bool none = true;
        int count = 0;
        /// The index of the current song in the active list (-1: not in it).
        int current = -1;
        bool forward = true;
        int direction = 1;
        int first = 0;
        int end = 0;
        bool wraps = false;
        int wrapStart = 0;
    };

    /// Same song from the same kind of list: identifier, library and the playlist's type, order and identifier.
    static bool sameEntry(const VRLSongIdentifier& a, const VRLSongIdentifier& b);
    /// The index of the first entry that is the same entry as `song`; -1 when none.
    static int indexOf(const std::vector<VRLSongIdentifier>& list, const VRLSongIdentifier& song);

    const std::vector<VRLSongIdentifier>& songs() const { return songList; }
    const std::vector<VRLSongIdentifier>& shuffledSongs() const { return shuffledSongList; }
    /// The shuffled list in the shuffle modes, the list as given otherwise.
    const std::vector<VRLSongIdentifier>& active() const;

    VRLPlayerMode mode() const { return playerMode.load(std::memory_order_relaxed); }
    void setMode(VRLPlayerMode mode) { playerMode.store(mode, std::memory_order_relaxed); }
    bool isRepeat() const { return repeat.load(std::memory_order_relaxed); }
    void setRepeat(bool on) { repeat.store(on, std::memory_order_relaxed); }
    /// The players go on from one song to the next by themselves: repeat, list order or shuffle.
    bool playsContinuously() const;

    /// Takes the list (a list may be given itself) and shuffles it again around the current song. A new list
    /// forgets where the current song stood.
    void setSongs(const std::vector<VRLSongIdentifier>& list, const VRLSongIdentifier& current);

    /// The index of the current song in the active list: the entry it was loaded from, while that entry is still
    /// the current song's; otherwise the first entry that is the same entry as `current` (-1: none).
    int currentIndex(const VRLSongIdentifier& current) const;
    /// The same in the list as given.
    int currentEntry(const VRLSongIdentifier& current) const;
    /// The current song was loaded from entry `index` of the active list (-1: from none of it).
    void setCurrentIndex(int index);
    /// The current song was loaded from entry `index` of the list as given (-1: from none of it).
    void setCurrentEntry(int index);
    /// A new shuffled copy of the list: the current song (by identifier, when it is in the list) first, the rest
    /// in an order drawn from the run's one generator.
    void shuffle(const VRLSongIdentifier& current);
    /// The same with a given generator.
    void shuffle(const VRLSongIdentifier& current, std::mt19937& generator);

    /// The nearest entry before or after the current song for which `playable` holds, without wrapping; false
    /// when none.
    bool adjacentEntry(bool next, const VRLSongIdentifier& current,
                       const std::function<bool(const VRLSongIdentifier&)>& playable, VRLSongIdentifier& out) const;
    /// The entries a move to the next or previous song tries (see AdjacentSearch).
    AdjacentSearch adjacentSearch(bool next, const VRLSongIdentifier& current) const;
    /// How far `to` stands after `from` in the active list; 0 when either is not in it. An argument that is the
    /// current song counts at the current song's place.
    int32_t offset(const VRLSongIdentifier& from, const VRLSongIdentifier& to, const VRLSongIdentifier& current) const;

    /// Gives every entry of both lists its identifier again from `identifierOf` (the library re-read its files).
    void revalidate(const std::function<void(VRLSongIdentifier&)>& identifierOf);
    /// The stored lists from the settings, with every hi-res entry's file path found again from its identifier
    /// by `filePathOf`.
    void restore(const VRLSettingController& settings,
                 const std::function<std::string(const VRLSongIdentifier&)>& filePathOf);

private:
    /// The index in the active list of the entry the current song was loaded from; -1 when not known.
    int activeIndexOfPosition() const;

    std::vector<VRLSongIdentifier> shuffledSongList;
    std::vector<VRLSongIdentifier> songList;
    /// For each entry of the shuffled list, the index in the list as given of the entry it stands for (-1: not
    /// known).
    std::vector<int> shuffledOrigin;
    /// The index in the list as given of the entry the current song was loaded from; -1 when not known.
    int position = -1;
    std::atomic<VRLPlayerMode> playerMode{VRLPlayerMode::ListOrder};
    std::atomic<bool> repeat{false};
};

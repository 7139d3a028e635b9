#pragma once
// The playback host's states, with the numbers the design gives them: the settings store the play mode and the
// watch and the screens read the play status by these numbers, so the values never change.
#include <cstdint>

/// The host's play status.
enum class VRLPlayerStatus : int32_t { Play = 0, Pause = 1, Stop = 2 };

/// Play modes: which list plays and what the end of a song leads to (the repeat flag is separate).
enum class VRLPlayerMode : int32_t {
    OneSong = 0,         ///< one song of the play list
    ListOrder = 1,       ///< the play list in order
    Shuffle = 2,         ///< the shuffled list
    OneShuffledSong = 3, ///< one song of the shuffled list
};

/// A scan while a button is held.
enum class VRLScanMode : int32_t { None = 0, FastForward = 1, Rewind = 2 };

/// A two-second audition.
enum class VRLAuditionMode : int32_t { None = 0, Forward = 1, Backward = 2 };

/// The current output player.
enum class VRLOutputMode : int32_t { Pcm = 0, Dsd = 1 };

/// A stored play mode as the mode; a number outside 0..3 (a damaged store) is list order.
inline VRLPlayerMode playerModeFromStored(uint32_t stored)
{
    return stored <= 3 ? static_cast<VRLPlayerMode>(stored) : VRLPlayerMode::ListOrder;
}

/// The mode plays the shuffled list.
inline bool isShuffleMode(VRLPlayerMode mode)
{
    return mode == VRLPlayerMode::Shuffle || mode == VRLPlayerMode::OneShuffledSong;
}

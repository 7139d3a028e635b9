#pragma once
// The list of songs already reported as played (user defaults "Played Song Info"), one "title/album/artist/kind"
// entry per song. The list keeps only its newest entries, so it cannot grow without bound; one more than the
// rating prompt's threshold is kept, so that the threshold is still seen.
#include "platform/foundation/UserDefaults.h"

#include <cstddef>
#include <string>

class VRLPlayedSongHistory
{
public:
    static constexpr const char* userDefaultsKey = "Played Song Info";
    /// Songs reported beyond this many count as significant events of the rating prompt.
    static constexpr size_t significantEventThreshold = 300;
    static constexpr size_t maxEntries = significantEventThreshold + 1;

    struct Result {
        bool isNew = false;              // not in the list before: report the song
        bool isSignificantEvent = false; // new, and the list held more than the threshold before
    };

    /// The entry of a song: the format "%@/%@/%@/%@" with the title, album title, album artist and "iPod" for a
    /// media-library song, else "HiRes".
    static std::string entryFor(const std::string& title, const std::string& albumTitle, const std::string& albumArtist,
                                bool isiPodLibrary);

    /// Adds the entry when it is new (dropping the oldest entries beyond the limit) and says what to do.
    static Result recordPlayedSong(platform::UserDefaults& defaults, const std::string& entry);
};

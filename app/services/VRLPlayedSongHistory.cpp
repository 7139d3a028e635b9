#include "app/services/VRLPlayedSongHistory.h"

#include <algorithm>

std::string VRLPlayedSongHistory::entryFor(const std::string& title, const std::string& albumTitle,
                                           const std::string& albumArtist, bool isiPodLibrary)
{
    return title + "/" + albumTitle + "/" + albumArtist + "/" + (isiPodLibrary ? "iPod" : "HiRes");
}

VRLPlayedSongHistory::Result VRLPlayedSongHistory::recordPlayedSong(platform::UserDefaults& defaults,
                                                                    const std::string& entry)
{
    Result result;
    platform::PropertyValue::Array list =
        defaults.arrayForKey(userDefaultsKey).value_or(platform::PropertyValue::Array{});
    const platform::PropertyValue value(entry);
    if (std::find(list.begin(), list.end(), value) != list.end())
        return result;
    result.isNew = true;
    result.isSignificantEvent = list.size() > significantEventThreshold;
    list.push_back(value);
    if (list.size() > maxEntries)
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(maxEntries));
    // Recorded on the main thread after each change of song: the file is written in the background, so the
    // change does not wait for the disk.
    defaults.setObjectsInBackground({{userDefaultsKey, platform::PropertyValue(std::move(list))}});
    return result;
}

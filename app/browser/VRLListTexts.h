#pragma once
// The fixed English texts of the list screens (counts, minutes, durations, track numbers), written once for
// every screen of both browsers and the search results. These words are used as they stand, never looked up.
#include <cstdint>
#include <string>

namespace VRLListTexts
{

/// Summed playing time in whole minutes: seconds / 60 rounded to the nearest, halves away from zero (29 s is 0,
/// 30 s is 1). Negative or non-finite totals count as 0; huge ones are capped.
int64_t roundedMinutes(double totalSeconds);

/// "1 song", "12 songs" (the singular below 2, also for 0).
std::string songCount(int64_t songs);

/// songCount, then ", M min" when the minutes are at least 1: "12 songs, 47 min".
std::string songCountAndMinutes(int64_t songs, double totalSeconds);

/// "1 album, 12 songs" (each singular below 2).
std::string albumsAndSongs(int64_t albums, int64_t songs);

/// The count footer: "No Songs", "1 Song", "2 Songs".
std::string songCountFooter(int64_t songs);

/// A duration rounded up to a whole second: "m:ss" under an hour, "h:mm:ss" from an hour on, with the hours
/// counted in total (a 25-hour recording reads 25:00:00). Negative or non-finite durations read 0:00; huge ones
/// are capped.
std::string interval2String(double seconds);

/// "7" for a track number of 1 or more, "" for any other.
std::string trackNumber2String(int64_t trackNumber);

} // namespace VRLListTexts

/*
 * Turns counts and durations in seconds into short English texts. The functions keep no state and
 * build on one another: songCount supplies the start or end of the longer texts, and both duration
 * functions cap their input before making it an integer.
 */
#include "app/browser/VRLListTexts.h"

#include <cmath>
#include <cstdio>

namespace VRLListTexts
{

namespace
{

// About 114 years: beyond any recording, and far inside 64 bits.
constexpr double kLongestSeconds = 3.6e9;

std::string counted(int64_t n, const char* singular, const char* plural)
{
    return std::to_string(n) + " " + (n < 2 ? singular : plural);
}

} // namespace

int64_t roundedMinutes(double totalSeconds)
{
    // Casting a NaN or an out-of-range double to an integer is undefined, hence this test and the
    // cap below.
    if (!std::isfinite(totalSeconds) || totalSeconds <= 0)
        return 0;
    // 89 s gives 1 minute and 90 s gives 2.
    return static_cast<int64_t>(std::round(std::min(totalSeconds, kLongestSeconds) / 60.0));
}

std::string songCount(int64_t songs)
{
    return counted(songs, "song", "songs");
}

std::string songCountAndMinutes(int64_t songs, double totalSeconds)
{
    std::string text = songCount(songs);
    const int64_t minutes = roundedMinutes(totalSeconds);
    if (minutes >= 1)
        text += ", " + std::to_string(minutes) + " min";
    return text;
}

std::string albumsAndSongs(int64_t albums, int64_t songs)
{
    return counted(albums, "album", "albums") + ", " + songCount(songs);
}

std::string songCountFooter(int64_t songs)
{
    if (songs == 0)
        return "No Songs";
    return std::to_string(songs) + (songs == 1 ? " Song" : " Songs");
}

std::string interval2String(double seconds)
{
    // Rounding up comes before the split into units, so 59.2 s becomes 60 and reads 1:00, not
    // 0:60.
    const int64_t total =
        std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(std::ceil(std::min(seconds, kLongestSeconds))) : 0;
    const long long hours = total / 3600;
    // For 3725 s the hours are 1, the minutes 62 % 60 = 2 and the seconds 5, which reads 1:02:05.
    const int minutes = static_cast<int>(total / 60 % 60);
    const int rest = static_cast<int>(total % 60);
    // The cap holds the hours to at most 1,000,000, so the text fits the buffer.
    char text[48];
    if (hours >= 1)
        std::snprintf(text, sizeof text, "%lld:%02d:%02d", hours, minutes, rest);
    else
        std::snprintf(text, sizeof text, "%d:%02d", minutes, rest);
    return text;
}

std::string trackNumber2String(int64_t trackNumber)
{
    return trackNumber >= 1 ? std::to_string(trackNumber) : std::string();
}

} // namespace VRLListTexts

#pragma once
// The line that tells a song whose data ended before its stated end (the host's songDataEndedEarlyNotification), as
// the programs write it on their standard error after their own name: the song's file, named relative to Documents
// where it lies there (as the library names it), and where its data ended, in seconds of its stated length.
#include "platform/foundation/NotificationCenter.h"

#include <string>

class VRLDataEndedNotice
{
public:
    /// "Album/song.flac could not be played whole: its data ends after 12.3 s of 60.0 s".
    static std::string describe(const platform::NotificationCenter::UserInfo& info);
};

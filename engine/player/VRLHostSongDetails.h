#pragma once
// The texts and numbers of a song that the host shows on the lock screen and reports as played, resolved from the
// hi-res library (by file path) or the media library (by persistent identifier). An unresolved song gives empty
// texts and zeros.
#include "VRLSongIdentifier.h"

#include <cstdint>
#include <string>

struct VRLHostSongDetails {
    bool resolved = false;
    std::string title;
    std::string validatedArtist;
    std::string validatedAlbumTitle;
    std::string validatedAlbumArtist;
    std::string format;
    std::string filePath;
    uint64_t sampleRate = 0;
    double playbackDuration = 0.0;

    static VRLHostSongDetails resolve(const VRLSongIdentifier& song);
};

#pragma once
// Hands a song chosen in a media-library list to the playback host together with the list it was chosen from,
// and announces the choice with "VRLiPodLibrarySongSelected" (posted asynchronously on the main queue, so its
// observers run after the tap handling returned). A song that cannot be played gets the unimportable-song
// alert instead, given here as the texts the screen presents. No instances, no state; main thread.
#include "app/library/VRLSongInfo.h"

#include <memory>
#include <string>
#include <vector>

class MPMediaItem;
class UIAlertController;
class UIViewController;

/// The alert a screen shows for a song that cannot be played: title, message and the one button that closes it.
struct VRLUnimportableSongAlert {
    std::string title;
    std::string message;
    std::string okButton;
};

class VRLiPodLibraryImporter
{
public:
    static constexpr const char* songSelectedNotification = "VRLiPodLibrarySongSelected";
    static constexpr const char* alertTitleKey = "DRM Alert Title";
    static constexpr const char* alertMessageKey = "DRM Alert Message";
    static constexpr const char* alertOkKey = "DRM Alert Ok";

    /// import:includedSongInfos: the exportable songs of `list` become the host's play list (also when none
    /// is; an empty list leaves the play list alone), the chosen song becomes the current one unless it
    /// already is from the same list and position, and the choice is announced. False only when the host
    /// cannot load the chosen song (nothing is announced then; the play list was already replaced).
    static bool import(const VRLSongInfo& song, const std::vector<VRLSongInfo>& list);

    /// True when the chosen song is the host's current song from the same list and position: the same
    /// library, songID, list kind, play order and playlist ID (nothing else is compared).
    static bool isSameEntry(const VRLSongIdentifier& chosen, const VRLSongIdentifier& current);

    /// showAlertUnimportableSong:viewController: the alert's localized texts.
    static VRLUnimportableSongAlert showAlertUnimportableSong();
    /// showAlertUnimportableSong:viewController: presents that alert (one default button that only closes it)
    /// from the view controller, animated; returns the alert.
    static std::shared_ptr<UIAlertController> showAlertUnimportableSong(UIViewController& viewController);

    VRLiPodLibraryImporter() = delete;
};

/*
 * Passes a chosen song and its list to the playback host, then announces the choice, and builds
 * the alert for songs that cannot be played. In import the order matters: the play list is
 * replaced first, then the song is started if it isn't already current, and the notification is
 * queued last, so a failed start announces nothing.
 */
#include "app/browser/VRLiPodLibraryImporter.h"

#include "app/host/VRLHost.h"
#include "app/library/MPMediaItemNelto.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIAlertController.h"

// Play order takes part, so one song placed twice in a playlist counts as two entries: choosing it
// at order 5 while order 2 is current gives false, and import starts it anew.
bool VRLiPodLibraryImporter::isSameEntry(const VRLSongIdentifier& chosen, const VRLSongIdentifier& current)
{
    return chosen.isiPodLibrary == current.isiPodLibrary && chosen.songID == current.songID &&
           chosen.playlistInfo.songListType == current.playlistInfo.songListType &&
           chosen.playlistInfo.playlistPlayOrder == current.playlistInfo.playlistPlayOrder &&
           chosen.playlistInfo.playlistID == current.playlistInfo.playlistID;
}

bool VRLiPodLibraryImporter::import(const VRLSongInfo& song, const std::vector<VRLSongInfo>& list)
{
    VRLHost* host = VRLHost::getInstance();
    if (host == nullptr)
        return false;

    if (!list.empty()) {
        // Positions inside each identifier stay as the screen gave them, even where songs are left out.
        std::vector<VRLSongIdentifier> playable;
        for (const VRLSongInfo& entry : list) {
            const auto item = entry.mediaItem();
            // Entries whose media item can't be found are left out along with those that aren't
            // exportable.
            if (item != nullptr && MPMediaItemNelto::isExportable(*item))
                playable.push_back(entry.songInfo());
        }
        host->setSongList(playable);
    }

    const VRLSongIdentifier chosen = song.songInfo();
    // The current identifier is asked for only once the host reports a current song.
    const bool keep = host->hasCurrentSong() && isSameEntry(chosen, host->getCurrentSongIdentifier());
    // A kept song is not restarted, but the choice is still announced below.
    if (!keep && !host->playSong(chosen, true))
        return false;

    dispatch::mainQueue().async(
        [] { platform::NotificationCenter::defaultCenter().post(songSelectedNotification, nullptr, {}); });
    return true;
}

VRLUnimportableSongAlert VRLiPodLibraryImporter::showAlertUnimportableSong()
{
    const platform::Bundle& bundle = platform::Bundle::mainBundle();
    return {bundle.localizedString(alertTitleKey, ""), bundle.localizedString(alertMessageKey, ""),
            bundle.localizedString(alertOkKey, "")};
}

// Takes its texts from the overload above; the button has no handler, as it only closes the alert.
std::shared_ptr<UIAlertController> VRLiPodLibraryImporter::showAlertUnimportableSong(UIViewController& viewController)
{
    const VRLUnimportableSongAlert texts = showAlertUnimportableSong();
    auto alert = UIAlertController::alertControllerWithTitle(texts.title, texts.message, UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::actionWithTitle(texts.okButton, UIAlertActionStyleDefault));
    viewController.presentViewController(alert, true, [] {});
    return alert;
}

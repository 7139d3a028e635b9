#pragma once
// The compilations list of the hi-res More page: the compilation albums under the index heads, each with its
// artwork, album artist and songs with minutes; the album that plays from an album list marked; an album's files
// deleted by swipe; built on each appearance and on each library change, dropped when the screen disappears; a
// tap opens the album's tracks, one screen at a time.
#include "app/browser/VRLHiResAlbumListViewController.h"
#include "app/browser/VRLHiResCompilationsData.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResCompilationsViewController : public VRLHiResAlbumListViewController<VRLHiResCompilationsData>
{
public:
    explicit VRLHiResCompilationsViewController(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());
    VRLHiResCompilationsViewController(SongLibrary& library, bool kanaHeads);

protected:
    std::string descriptionOf(const AlbumProperty& album, const NSIndexPath& indexPath) const override;

private:
    static Options compilationsOptions();
};

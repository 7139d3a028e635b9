/*
 * Configures the shared album list controller for compilations: both constructors create the data
 * object on the current host and pass it on with the same options and artwork name.
 */
#include "app/browser/VRLHiResCompilationsViewController.h"

#include "app/host/VRLHost.h"

VRLHiResCompilationsViewController::Options VRLHiResCompilationsViewController::compilationsOptions()
{
    // Starts from the common album list options and changes only the loading, because the data
    // object is constructed without rows.
    Options options = albumListOptions();
    options.loadsOnAppearance = true;
    return options;
}

VRLHiResCompilationsViewController::VRLHiResCompilationsViewController(SongLibrary& library)
    : VRLHiResAlbumListViewController(std::make_unique<VRLHiResCompilationsData>(library, VRLHost::getInstance()),
                                      compilationsOptions(), "ArtworkCompilations")
{
}

VRLHiResCompilationsViewController::VRLHiResCompilationsViewController(SongLibrary& library, bool kanaHeads)
    : VRLHiResAlbumListViewController(
          std::make_unique<VRLHiResCompilationsData>(library, kanaHeads, VRLHost::getInstance()), compilationsOptions(),
          "ArtworkCompilations")
{
}

std::string VRLHiResCompilationsViewController::descriptionOf(const AlbumProperty&, const NSIndexPath& indexPath) const
{
    // The album argument is not needed, as the data finds the album again from the index path.
    return data().createDescString(indexPath.section(), indexPath.row());
}

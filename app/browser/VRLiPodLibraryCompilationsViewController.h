#pragma once
// The compilation albums of the media library: the album list of the other kind (loaded on each appearance,
// no filters, no swipe); a tap opens the tapped compilation itself, titled with its album title.
#include "app/browser/VRLiPodLibraryAlbumsViewController.h"

class VRLiPodLibraryCompilationsViewController : public VRLiPodLibraryAlbumsViewController
{
public:
    explicit VRLiPodLibraryCompilationsViewController(VRLListSections heads = VRLListSections())
        : VRLiPodLibraryAlbumsViewController(VRLiPodLibraryAlbumsData::Kind::Compilations, std::move(heads))
    {
    }
    static std::shared_ptr<VRLiPodLibraryCompilationsViewController> create(VRLListSections heads = VRLListSections())
    {
        return std::make_shared<VRLiPodLibraryCompilationsViewController>(std::move(heads));
    }

    /// reloadCompilations.
    void reloadCompilations()
    {
        loadData();
        reloadTable();
    }
};

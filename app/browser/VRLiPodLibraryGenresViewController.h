#pragma once
// The genres of the media library (see VRLiPodLibraryCategoriesViewController).
#include "app/browser/VRLiPodLibraryCategoriesViewController.h"

class VRLiPodLibraryGenresViewController : public VRLiPodLibraryCategoriesViewController
{
public:
    /// Nothing is loaded until the screen first appears.
    explicit VRLiPodLibraryGenresViewController(VRLListSections heads = VRLListSections())
        : VRLiPodLibraryCategoriesViewController(VRLiPodLibraryCategoriesData::Kind::Genres, std::move(heads))
    {
    }
    static std::shared_ptr<VRLiPodLibraryGenresViewController> create(VRLListSections heads = VRLListSections())
    {
        return std::make_shared<VRLiPodLibraryGenresViewController>(std::move(heads));
    }
};

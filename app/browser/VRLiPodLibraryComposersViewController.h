#pragma once
// The composers of the media library (see VRLiPodLibraryCategoriesViewController).
#include "app/browser/VRLiPodLibraryCategoriesViewController.h"

class VRLiPodLibraryComposersViewController : public VRLiPodLibraryCategoriesViewController
{
public:
    /// Nothing is loaded until the screen first appears.
    explicit VRLiPodLibraryComposersViewController(VRLListSections heads = VRLListSections())
        : VRLiPodLibraryCategoriesViewController(VRLiPodLibraryCategoriesData::Kind::Composers, std::move(heads))
    {
    }
    static std::shared_ptr<VRLiPodLibraryComposersViewController> create(VRLListSections heads = VRLListSections())
    {
        return std::make_shared<VRLiPodLibraryComposersViewController>(std::move(heads));
    }
};

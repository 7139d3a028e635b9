#pragma once
// The More page of the hi-res browser: genres, compilations, composers, formats and sample rates, one list each,
// one pushed at a time; a library change ("VRLHiResSongsUpdated", from any queue) returns the page's stack to the
// page on the main queue, unless an album or artist screen that still has a song is on top; a swipe to the right
// switches to the media library.
#include "app/browser/VRLHiResMoreData.h"
#include "app/browser/VRLLibraryMoreViewController.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResMoreViewController : public VRLLibraryMoreViewController
{
public:
    static constexpr const char* kReuseIdentifier = "HRL-MoreCell";

    explicit VRLHiResMoreViewController(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());

    /// Builds the page, then follows the library's changes.
    void viewDidLoad() override;

    /// The five rows over the library.
    static std::vector<Row> hiResRows(SongLibrary& library);

private:
    VRLHiResMoreData moreData;
};

#pragma once
// The More page of the media-library browser: genres, compilations and composers, each list pushed on the page's
// navigation controller; a media-library change returns the stack to the page at once; a swipe to the left
// switches to the hi-res library.
#include "app/browser/VRLLibraryChangeReceiver.h"
#include "app/browser/VRLLibraryMoreViewController.h"

class VRLiPodLibraryMoreViewController : public VRLLibraryMoreViewController, public VRLLibraryChangeReceiver
{
public:
    static constexpr const char* kReuseIdentifier = "iPML-MoreCell";
    using ScreenFactory = std::function<std::shared_ptr<UIViewController>()>;

    /// The three rows, each opening the list its factory makes (a row without one opens nothing).
    VRLiPodLibraryMoreViewController(ScreenFactory genres, ScreenFactory compilations, ScreenFactory composers);

    /// Returns to the page's rows, without animation.
    void libraryDidChange() override { popToSelf(); }

    static std::vector<Row> mediaRows(ScreenFactory genres, ScreenFactory compilations, ScreenFactory composers);
};

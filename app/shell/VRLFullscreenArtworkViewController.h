#pragma once
// The artwork area of the player screen: the current song's artwork filling the view, with the previous and the
// next song of the play list laid out just beyond its left and right edges on one sliding base. Dragging the
// artwork sideways reaches a neighbour; a release far or fast enough completes the slide and changes the song
// through the host, otherwise the artwork springs back. A song change from anywhere else swings the new artwork
// in over the old one. A dark veil covers the artwork while playback is not running; a tap goes to the delegate.
//
// Decoded images are kept per shown song and size (VRLArtworkImageCache), so layout passes decode nothing. Artwork
// not kept yet is decoded on the page's serial queue, never on the main thread, and applied only while the same
// song is still wanted in that place; until it arrives the current place keeps the picture it shows.
//
// Main thread only. Made with create() (the page hands itself to its animations and queued calls).
#include "app/library/ArtworkSize.h"
#include "app/library/VRLSongIdentifier.h"
#include "app/shell/VRLArtworkImageCache.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

#include <cstdint>
#include <memory>
#include <string>

class VRLFullscreenArtworkViewController;

class VRLFullscreenArtworkViewControllerDelegate
{
public:
    virtual ~VRLFullscreenArtworkViewControllerDelegate() = default;
    /// The artwork was tapped (a touch that never moved).
    virtual void toggleArtworkMode(VRLFullscreenArtworkViewController* sender) { (void)sender; }
};

class VRLFullscreenArtworkViewController : public UIViewController
{
public:
    using NSInteger = std::int64_t;

    /// A release at least this long after the touch began is a drag, judged by distance; a shorter one a flick.
    static constexpr double kFlickDuration = 0.24;
    /// A flick must be longer than this (points).
    static constexpr double kFlickLength = 10.0;
    static constexpr double kSlideDuration = 0.2;
    static constexpr double kVeilDuration = 0.2;
    static constexpr double kSwingDuration = 0.6;
    /// Label of the serial queue that decodes the artwork.
    static std::string artworkQueueLabel();

    /// `init`: not tracking, mode 0, cover shown.
    VRLFullscreenArtworkViewController();
    ~VRLFullscreenArtworkViewController() override;
    static std::shared_ptr<VRLFullscreenArtworkViewController> create()
    {
        return std::make_shared<VRLFullscreenArtworkViewController>();
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // Properties.
    bool coverHidden() const { return coverHiddenFlag; }
    /// YES shows each artwork whole (aspect-fit); NO fills the view with it (aspect-fill).
    void setCoverHidden(bool hidden);
    /// Veil off while playing, on otherwise; animated over 0.2 s when asked.
    void setPlaying(bool playing, bool animated);
    /// The song whose artwork is shown as current (plain accessors: no reload).
    const VRLSongIdentifier& songInfo() const { return currentSong; }
    void setSongInfo(const VRLSongIdentifier& song) { currentSong = song; }
    VRLFullscreenArtworkViewControllerDelegate* delegate() const { return delegatePtr; }
    /// Not owned: the player screen owns the page.
    void setDelegate(VRLFullscreenArtworkViewControllerDelegate* delegate) { delegatePtr = delegate; }

    // Operations.
    void setupOutlets();
    UIViewContentMode retrieveContentMode() const;
    void layout();
    void updateArtwork();
    void updateCurrentArtwork();
    void updateNextSongsArtwork();
    void updatePreviousSongsArtwork();
    bool checkNextSong(bool next);
    bool isExistNextSong() { return checkNextSong(true); }
    bool isExistPreviousSong() { return checkNextSong(false); }
    void selectNextSong();
    void selectPreviousSong();
    void currentSongChanged();
    void hideTitle();
    void showTitle();
    void calcelTracking();

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    // Views and state (valid once the view is loaded).
    UIView& baseView() const { return *base; }
    UIImageView& previousSongView() const { return *previousView; }
    UIImageView& nextSongView() const { return *nextView; }
    UIImageView& currentSongView() const { return *currentView; }
    UILabel& currentSongTitle() const { return *currentTitle; }
    UILabel& nextSongTitle() const { return *nextTitle; }
    UILabel& previousSongTitle() const { return *previousTitle; }
    CALayer& artworkDarkLayer() const { return *darkLayer; }
    bool trackingFlag() const { return tracking; }
    NSInteger mode() const { return touchMode; }
    bool existNextSong() const { return nextExisted; }
    bool existPreviousSong() const { return previousExisted; }

    /// Replaces the artwork decoder (tests count and slow its calls); forgets what was decoded.
    void setArtworkDecoder(VRLArtworkImageCache::Decoder decoder);
    const VRLArtworkImageCache& artworkCache() const { return *cache; }

private:
    enum Slot { SlotCurrent = 0, SlotNext = 1, SlotPrevious = 2 };

    std::shared_ptr<VRLFullscreenArtworkViewController> self();
    ArtworkSize preferredSize();
    /// Shows the song's artwork in a slot: kept, else decoded on the queue.
    void showArtwork(Slot slot, const VRLSongIdentifier* song);
    static std::shared_ptr<UIImage> defaultImage();
    void artworkArrived(const std::string& key);
    void keepShownArtwork();
    void slide(bool toPrevious);
    void springBack();
    UIImageView& slotView(Slot slot) const;

    bool coverHiddenFlag = false;
    bool tracking = false;
    bool nextExisted = false, previousExisted = false;
    VRLFullscreenArtworkViewControllerDelegate* delegatePtr = nullptr;
    std::shared_ptr<UIView> base;
    std::shared_ptr<UIImageView> previousView, nextView, currentView;
    std::shared_ptr<UILabel> currentTitle, nextTitle, previousTitle;
    double initialTimestamp = 0;
    NSInteger touchMode = 0;
    std::shared_ptr<CALayer> darkLayer;
    CGPoint initialTouchPoint{0, 0};
    VRLSongIdentifier currentSong;

    platform::ScopedObserver trackObserver;
    std::unique_ptr<VRLArtworkImageCache> cache;
    std::string shownKeys[3];     // the artwork each slot shows or waits for ("" for the default image)
    std::string shownSongKeys[3]; // the same without the size
    uint64_t swingCount = 0;      // swing-in animations started
};

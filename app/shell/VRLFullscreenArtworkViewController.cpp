/*
 * Shows the current song's artwork full screen, with its neighbours' waiting one width to either
 * side, and turns taps, drags and flicks into actions. The three pictures sit in `base`, so moving
 * that one view slides them together. updateArtwork() fills the places: a cached picture goes in
 * at once, another is requested and comes later through artworkArrived(), matched by key. A
 * finished slide puts the neighbour's picture in the current place before asking the host for the
 * song; a change made elsewhere comes through the host's notification and swings the new artwork
 * in.
 */
#include "app/shell/VRLFullscreenArtworkViewController.h"

#include "app/host/VRLHost.h"
#include "app/library/VRLArtworkRetriever.h"
#include "app/library/VRLSongInfo.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/CATransform3D.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

// Entries compared when the host reports a current-song change (not isEmpty or the file path).
bool sameSong(const VRLSongIdentifier& a, const VRLSongIdentifier& b)
{
    // The same songID under another playlistID or playlistPlayOrder counts as a different entry,
    // so a step between two copies of one song is still seen as a change.
    return a.isiPodLibrary == b.isiPodLibrary && a.songID == b.songID &&
           a.playlistInfo.songListType == b.playlistInfo.songListType &&
           a.playlistInfo.playlistPlayOrder == b.playlistInfo.playlistPlayOrder &&
           a.playlistInfo.playlistID == b.playlistInfo.playlistID;
}

// The two line breaks are added even when a field is empty, so the text has three lines, as many
// as makeTitleLabel() allows, as long as no field contains a break itself.
std::string neighbourTitle(const VRLSongIdentifier& song)
{
    const VRLSongInfo info(song);
    return info.title() + "\n" + info.validatedArtist() + "\n" + info.albumTitle();
}

std::shared_ptr<UILabel> makeTitleLabel()
{
    auto label = UILabel::create();
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setFont(UIFont::fontWithName("HelveticaNeue-Thin", 24));
    label->setTextColor(UIColor::whiteColor());
    label->setAdjustsFontSizeToFitWidth(true);
    label->setNumberOfLines(3);
    label->setShadowOffset(CGSizeMake(1, 1));
    label->setShadowColor(UIColor::blackColor().colorWithAlphaComponent(0.75));
    label->setText("");
    return label;
}

} // namespace

std::string VRLFullscreenArtworkViewController::artworkQueueLabel()
{
    std::string label = VRLHost::kApplicationIdentifier;
    label += ".artworkreader.fullscreen";
    return label;
}

// Building the cache here, even with an empty decoder, lets the other methods use `cache` without
// a null check.
VRLFullscreenArtworkViewController::VRLFullscreenArtworkViewController()
{
    setArtworkDecoder({});
}

// The observer's callback holds a plain `this`, so its registration is ended here, before the
// members it uses are destroyed.
VRLFullscreenArtworkViewController::~VRLFullscreenArtworkViewController()
{
    cancelPreviousPerformRequests();
    trackObserver.reset();
}

// Null when no shared_ptr owns the page or when its destruction has begun; slide() checks for
// this.
std::shared_ptr<VRLFullscreenArtworkViewController> VRLFullscreenArtworkViewController::self()
{
    return std::static_pointer_cast<VRLFullscreenArtworkViewController>(weak_from_this().lock());
}

// Replaces the whole cache, so pictures kept by the old one are given up. Clearing both sets of
// keys makes each place forget what it asked for; the views keep their present pictures until the
// next updateArtwork() requests them again.
void VRLFullscreenArtworkViewController::setArtworkDecoder(VRLArtworkImageCache::Decoder decoder)
{
    cache = std::make_unique<VRLArtworkImageCache>(artworkQueueLabel(), std::move(decoder));
    cache->setArrival([this](const std::string& key) { artworkArrived(key); });
    for (auto& key : shownKeys)
        key.clear();
    for (auto& key : shownSongKeys)
        key.clear();
}

void VRLFullscreenArtworkViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setupOutlets();
}

void VRLFullscreenArtworkViewController::setupOutlets()
{
    auto root = view();
    root->setBackgroundColor(UIColor::clearColor());

    base = UIView::create(root->bounds());
    base->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    base->setBackgroundColor(UIColor::clearColor());
    // The neighbours lie outside the bounds of `base`, so clipping here would hide them during a
    // drag or slide.
    base->setClipsToBounds(false);
    root->addSubview(base);

    // Added next, previous, current: the current artwork lies on top.
    nextView = UIImageView::create();
    previousView = UIImageView::create();
    currentView = UIImageView::create();
    for (const auto& artwork : {nextView, previousView, currentView}) {
        artwork->setContentMode(retrieveContentMode());
        artwork->setUserInteractionEnabled(false);
        // Aspect fill can draw beyond the view's edges; without clipping, one artwork would spill
        // over the next.
        artwork->setClipsToBounds(true);
        base->addSubview(artwork);
    }

    currentTitle = makeTitleLabel();
    nextTitle = makeTitleLabel();
    previousTitle = makeTitleLabel();
    currentView->addSubview(currentTitle);
    nextView->addSubview(nextTitle);
    previousView->addSubview(previousTitle);

    darkLayer = CALayer::layer();
    darkLayer->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.6));
    // The veil hangs on the root layer, not on `base`, so it stays in place while the artworks
    // slide beneath it.
    root->layer().addSublayer(darkLayer);
}

UIViewContentMode VRLFullscreenArtworkViewController::retrieveContentMode() const
{
    return coverHiddenFlag ? UIViewContentModeScaleAspectFit : UIViewContentModeScaleAspectFill;
}

void VRLFullscreenArtworkViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    VRLHost* host = VRLHost::getInstance();
    // The song is read again at each appearance because viewDidDisappear() stops the observer. A
    // change made while the page was away is thus shown without a swing.
    currentSong = host != nullptr ? host->getCurrentSongIdentifier() : VRLSongIdentifier{};
    auto& center = platform::NotificationCenter::defaultCenter();
    trackObserver = platform::ScopedObserver(
        center, center.addObserver(VRLHost::curPlayTrackChangedNotification,
                                   [this](const std::string&, const void*, const auto&) { currentSongChanged(); }));
    updateArtwork();
}

void VRLFullscreenArtworkViewController::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    trackObserver.reset();
}

// The requested picture size follows the view's bounds, so a layout pass has to refresh the
// artwork as well as the frames. Through updateArtwork() it also ends a drag in progress.
void VRLFullscreenArtworkViewController::viewWillLayoutSubviews()
{
    UIViewController::viewWillLayoutSubviews();
    layout();
    updateArtwork();
}

void VRLFullscreenArtworkViewController::setCoverHidden(bool hidden)
{
    if (hidden == coverHiddenFlag)
        return;
    // The flag is stored even before the view is loaded, since setupOutlets() reads it through
    // retrieveContentMode() when it creates the image views.
    coverHiddenFlag = hidden;
    if (!isViewLoaded())
        return;
    for (const auto& artwork : {previousView, nextView, currentView})
        artwork->setContentMode(retrieveContentMode());
}

// The veil is clear while playing and at full opacity otherwise, which with its colour's alpha of
// 0.6 darkens the artwork by 60 percent. The view is loaded first because setupOutlets() creates
// the layer.
void VRLFullscreenArtworkViewController::setPlaying(bool playing, bool animated)
{
    loadViewIfNeeded();
    const float opacity = playing ? 0.0f : 1.0f;
    std::shared_ptr<CALayer> veil = darkLayer;
    // A layer that belongs to no view animates a change of opacity by itself, so actions are
    // turned off to make the value take effect immediately. The block holds the layer, not the
    // page, and can outlive the page.
    const auto setAtOnce = [veil, opacity] {
        CATransaction::begin();
        CATransaction::setDisableActions(true);
        veil->setOpacity(opacity);
        CATransaction::commit();
    };
    if (animated) {
        // The veil is a layer of its own, not a view's: it fades through its own animation, given the block's
        // duration. The completion (which comes as soon as the block's view animations are done: there are
        // none) confirms the value without starting another fade over the running one.
        UIView::animateWithDuration(
            kVeilDuration, 0, 0,
            [veil, opacity] {
                CATransaction::begin();
                CATransaction::setAnimationDuration(kVeilDuration);
                veil->setOpacity(opacity);
                CATransaction::commit();
            },
            [setAtOnce](bool finished) {
                if (finished)
                    setAtOnce();
            });
    } else {
        setAtOnce();
    }
}

// Places everything relative to the bounds of `base`, not its frame, so a drag offset does not
// disturb the result. At a width of 400 the previous artwork starts at -400 and the next at 400.
void VRLFullscreenArtworkViewController::layout()
{
    if (!isViewLoaded())
        return;
    const CGRect b = base->bounds();
    const CGFloat w = b.size.width;
    currentView->setFrame(b);
    previousView->setFrame(CGRectOffset(b, -w, 0));
    nextView->setFrame(CGRectOffset(b, w, 0));
    // The artwork frames must be set first, because each title is centred in its parent's bounds.
    // For a height of 601 the middle is 300.5, so the title's top is 252.5 cut to 252, a whole
    // point.
    for (const auto& title : {currentTitle, nextTitle, previousTitle}) {
        const CGRect r = title->superview()->bounds();
        title->setFrame(CGRectMake(CGRectGetMinX(r) + 8, std::trunc(CGRectGetMidY(r) - 48), r.size.width - 16, 96));
    }
    // Without this the veil would trail behind a resize with an implicit animation.
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    darkLayer->setFrame(view()->bounds());
    CATransaction::commit();
}

ArtworkSize VRLFullscreenArtworkViewController::preferredSize()
{
    const CGSize size = view()->bounds().size;
    return ArtworkSize{size.width, size.height};
}

UIImageView& VRLFullscreenArtworkViewController::slotView(Slot slot) const
{
    return slot == SlotCurrent ? *currentView : slot == SlotNext ? *nextView : *previousView;
}

// Fills one place. A null or empty song clears its keys, so a decode still under way for the
// former song no longer matches, and shows the default picture.
void VRLFullscreenArtworkViewController::showArtwork(Slot slot, const VRLSongIdentifier* song)
{
    UIImageView& target = slotView(slot);
    if (song == nullptr || song->isEmpty) {
        shownKeys[slot].clear();
        shownSongKeys[slot].clear();
        target.setImage(defaultImage());
        return;
    }
    const ArtworkSize size = preferredSize();
    const std::string key = VRLArtworkImageCache::keyFor(*song, size);
    // The same song at another size (a media item while the window is resized) stays until the new size is ready.
    const std::string songKey = VRLArtworkImageCache::keyFor(*song, {});
    // Must be worked out before shownSongKeys is overwritten below, or the comparison would
    // succeed for every song.
    const bool stillSameSong = shownSongKeys[slot] == songKey && target.image() != nullptr;
    // The keys are recorded before the request, since artworkArrived() accepts a picture by
    // comparing its key with these.
    shownKeys[slot] = key;
    shownSongKeys[slot] = songKey;
    // Two levels of result: no entry means the picture has yet to be decoded, while an entry
    // holding null means there is none to show, so the default stands in and no new request is
    // made.
    if (auto kept = cache->lookup(key)) {
        target.setImage(*kept != nullptr ? *kept : defaultImage());
        return;
    }
    // Decoded on the artwork queue, never here. The current place keeps the picture it shows (the previous
    // song's) until the new one arrives; a neighbour, out of sight, shows the default picture meanwhile.
    cache->request(*song, size);
    if (slot != SlotCurrent && !stillSameSong)
        target.setImage(defaultImage());
}

// Built at the first call and shared by every page afterwards. An invalid source image gives null,
// and that result is kept too.
std::shared_ptr<UIImage> VRLFullscreenArtworkViewController::defaultImage()
{
    static const std::shared_ptr<UIImage> image = [] {
        const juce::Image pixels = VRLArtworkRetriever::defaultArtwork();
        return pixels.isValid() ? UIImage::imageWithJuceImage(pixels, 1.0) : nullptr;
    }();
    return image;
}

void VRLFullscreenArtworkViewController::artworkArrived(const std::string& key)
{
    if (!isViewLoaded())
        return;
    // The loop goes on after a match because one key can fill several places, for example when the
    // next and previous song are the same.
    for (Slot slot : {SlotCurrent, SlotNext, SlotPrevious}) {
        if (shownKeys[slot] != key)
            continue; // this place shows another song or size now: a decode for an older song is dropped
        if (auto kept = cache->lookup(key))
            slotView(slot).setImage(*kept != nullptr ? *kept : defaultImage());
    }
}

// Drops cached pictures that no place refers to. It has to follow the update of all three places:
// run earlier, it could discard a picture that is just moving from one place to another.
void VRLFullscreenArtworkViewController::keepShownArtwork()
{
    std::vector<std::string> keys;
    for (const auto& key : shownKeys)
        if (!key.empty())
            keys.push_back(key);
    cache->retainOnly(keys);
}

// Brings all three places in line with `currentSong` and the host's neighbours. Any drag is ended
// first, so pictures are not exchanged under a moving finger.
void VRLFullscreenArtworkViewController::updateArtwork()
{
    if (!isViewLoaded())
        return;
    calcelTracking();
    updateCurrentArtwork();
    updateNextSongsArtwork();
    updatePreviousSongsArtwork();
    keepShownArtwork();
}

void VRLFullscreenArtworkViewController::updateCurrentArtwork()
{
    showArtwork(SlotCurrent, &currentSong);
    // Clears the title that a finished slide copied here from the neighbour.
    currentTitle->setText("");
}

void VRLFullscreenArtworkViewController::updateNextSongsArtwork()
{
    // Without a host the place keeps its picture and title; with a host but no next song it is
    // reset to the default picture and an empty title.
    VRLHost* host = VRLHost::getInstance();
    if (host == nullptr)
        return;
    VRLSongIdentifier next;
    if (host->getAdjacentSong(true, next)) {
        showArtwork(SlotNext, &next);
        nextTitle->setText(neighbourTitle(next));
    } else {
        showArtwork(SlotNext, nullptr);
        nextTitle->setText("");
    }
}

void VRLFullscreenArtworkViewController::updatePreviousSongsArtwork()
{
    VRLHost* host = VRLHost::getInstance();
    if (host == nullptr)
        return;
    VRLSongIdentifier previous;
    if (host->getAdjacentSong(false, previous)) {
        showArtwork(SlotPrevious, &previous);
        previousTitle->setText(neighbourTitle(previous));
    } else {
        showArtwork(SlotPrevious, nullptr);
        previousTitle->setText("");
    }
}

bool VRLFullscreenArtworkViewController::checkNextSong(bool next)
{
    VRLHost* host = VRLHost::getInstance();
    if (host == nullptr)
        return false;
    // The host call needs somewhere to write the song, but just its yes or no matters here.
    VRLSongIdentifier scratch;
    return host->getAdjacentSong(next, scratch);
}

void VRLFullscreenArtworkViewController::hideTitle()
{
    for (const auto& title : {currentTitle, nextTitle, previousTitle})
        title->setHidden(true);
}

void VRLFullscreenArtworkViewController::showTitle()
{
    for (const auto& title : {currentTitle, nextTitle, previousTitle})
        title->setHidden(false);
}

// With `tracking` off, the remaining moves and the end of the current touch are ignored until a
// new touch begins.
void VRLFullscreenArtworkViewController::calcelTracking()
{
    tracking = false;
    if (isViewLoaded())
        base->setFrame(view()->bounds());
}

void VRLFullscreenArtworkViewController::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    if (touches.empty())
        return;
    const auto& touch = *touches.begin();
    initialTouchPoint = touch->locationInView(view().get());
    tracking = true;
    // Both neighbours are looked up once per touch, so the limits of the drag and the decision at
    // its end rest on the same answers.
    nextExisted = isExistNextSong();
    previousExisted = isExistPreviousSong();
    initialTimestamp = event != nullptr ? event->timestamp() : touch->timestamp();
    // 0 means the touch has not moved and will count as a tap; touchesMoved() sets 1.
    touchMode = 0;
}

void VRLFullscreenArtworkViewController::touchesMoved(const UITouchSet& touches, UIEvent*)
{
    if (!tracking || touches.empty())
        return;
    if (touchMode == 0)
        touchMode = 1; // the first move makes the touch a pan
    // Measured in the root view, which stays still; a position within `base` would shift with the
    // drag itself.
    const CGPoint p = (*touches.begin())->locationInView(view().get());
    const CGFloat w = base->bounds().size.width;
    CGFloat dx = p.x - initialTouchPoint.x;
    // Limits the drag to one width, and to nothing on a side without a neighbour. At a width of
    // 400 a pull of -500 becomes -400 when a next song exists and 0 when none does.
    dx = std::max(dx, nextExisted ? -w : CGFloat(0));
    dx = std::min(dx, previousExisted ? w : CGFloat(0));
    base->setFrame(CGRectOffset(view()->bounds(), dx, 0));
}

// Decides between a tap, a change of song and a return to rest. The distance is measured afresh
// from the touch, without the limits of touchesMoved(), so the neighbour checks at the end are
// needed.
void VRLFullscreenArtworkViewController::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    if (!tracking)
        return;
    tracking = false;
    if (touchMode == 0) {
        if (delegatePtr != nullptr)
            delegatePtr->toggleArtworkMode(this);
        return;
    }
    if (touches.empty()) {
        springBack();
        return;
    }
    const auto& touch = *touches.begin();
    const CGPoint p = touch->locationInView(view().get());
    const double t = event != nullptr ? event->timestamp() : touch->timestamp();
    const CGFloat dx = p.x - initialTouchPoint.x;
    const CGFloat dy = initialTouchPoint.y - p.y;
    const CGFloat w = base->bounds().size.width;

    enum { Back, Previous, Next } choice = Back;
    // A slow drag must pass half the width: at 400, a dx of 201 picks the previous song, while
    // exactly 200 springs back.
    if (t - initialTimestamp >= kFlickDuration) {
        if (dx > w / 2)
            choice = Previous;
        else if (dx < -w / 2)
            choice = Next;
    } else if (dx * dx + dy * dy > kFlickLength * kFlickLength && std::abs(dx) > std::abs(dy)) {
        choice = dx > 0 ? Previous : Next;
    }

    // A choice without a neighbour on that side falls through to springBack().
    if (choice == Previous && previousExisted)
        slide(true);
    else if (choice == Next && nextExisted)
        slide(false);
    else
        springBack();
}

// A cancelled touch changes no song and puts the artworks back at once, without the animation of
// springBack().
void VRLFullscreenArtworkViewController::touchesCancelled(const UITouchSet&, UIEvent*)
{
    if (!tracking)
        return;
    tracking = false;
    base->setFrame(view()->bounds());
}

// The block holds `base` rather than the page, so the animation does not depend on the page
// staying alive.
void VRLFullscreenArtworkViewController::springBack()
{
    std::shared_ptr<UIView> slider = base;
    const CGRect home = view()->bounds();
    UIView::animateWithDuration(kSlideDuration, 0, 0, [slider, home] { slider->setFrame(home); });
}

// Moves `base` one full width, to the right for the previous song: at a width of 400 the previous
// artwork goes from -400 to 0. An interrupted slide selects nothing.
void VRLFullscreenArtworkViewController::slide(bool toPrevious)
{
    // The animation's completion and the song change it queues hold the page, so both run even when the page's
    // owner lets it go meanwhile.
    std::shared_ptr<VRLFullscreenArtworkViewController> page = self();
    if (page == nullptr) {
        springBack();
        return;
    }
    const CGRect home = view()->bounds();
    const CGFloat w = base->bounds().size.width;
    const CGRect target = CGRectOffset(home, toPrevious ? w : -w, 0);
    UIView::animateWithDuration(
        kSlideDuration, 0, 0, [page, target] { page->base->setFrame(target); },
        [page, toPrevious](bool finished) {
            if (!finished)
                return;
            const UIImageView& from = toPrevious ? *page->previousView : *page->nextView;
            const UILabel& fromTitle = toPrevious ? *page->previousTitle : *page->nextTitle;
            // The current place takes the neighbour's picture and title before `base` jumps home,
            // so the same image stays on screen. The song change is queued to run after this
            // completion.
            page->currentView->setImage(from.image());
            page->currentTitle->setText(fromTitle.text());
            page->base->setFrame(page->view()->bounds());
            dispatch::mainQueue().async([page, toPrevious] {
                if (toPrevious)
                    page->selectPreviousSong();
                else
                    page->selectNextSong();
            });
        });
}

// The change is refused during an audition, without a next song or when the host declines.
// updateArtwork() runs in those cases too, because the slide has already put the neighbour's
// picture in the current place and the old song's must return.
void VRLFullscreenArtworkViewController::selectNextSong()
{
    VRLHost* host = VRLHost::getInstance();
    VRLSongIdentifier next;
    if (host != nullptr && host->getAuditionMode() == VRLAuditionMode::None && host->getAdjacentSong(true, next) &&
        host->selectNextSong(true)) {
        currentSong = next; // the host's notification then finds nothing to animate
    }
    updateArtwork();
}

void VRLFullscreenArtworkViewController::selectPreviousSong()
{
    VRLHost* host = VRLHost::getInstance();
    VRLSongIdentifier previous;
    if (host != nullptr && host->getAuditionMode() == VRLAuditionMode::None && host->getAdjacentSong(false, previous) &&
        host->selectPreviousSong(true)) {
        currentSong = previous;
    }
    // As in selectNextSong(), this also restores the old picture when the change was refused.
    updateArtwork();
}

// Reacts to a change reported by the host. An entry equal to `currentSong` needs no work;
// otherwise the artwork is updated, and a nonzero offset between the songs also starts a swing
// from the side of its sign.
void VRLFullscreenArtworkViewController::currentSongChanged()
{
    VRLHost* host = VRLHost::getInstance();
    if (host == nullptr || !isViewLoaded())
        return;
    const VRLSongIdentifier current = host->getCurrentSongIdentifier();
    if (sameSong(current, currentSong))
        return;
    // The old entry is saved for the offset, and `currentSong` is set before updateArtwork(),
    // which shows whatever it holds.
    const VRLSongIdentifier old = currentSong;
    currentSong = current;
    const int32_t offset = host->getSongOffset(old, current);
    updateArtwork();
    if (offset == 0)
        return;

    const CGFloat d = offset > 0 ? 1 : -1;
    const CGRect v = view()->bounds();
    hideTitle();
    // The new artwork starts one width aside, a quarter of the height down and turned by 45
    // degrees. For a 400 by 800 view and a positive offset that is x 400, y 200. The frame is set
    // before the rotation because a view's frame is not reliable under a transform.
    currentView->setFrame(CGRectOffset(v, d * v.size.width, 0.25 * v.size.height));
    currentView->layer().setTransform(CATransform3DMakeRotation(d * std::numbers::pi / 4, 0, 0, 1));
    // Going forward, the new song's previous neighbour lies beneath, which after a single step is
    // normally the song just left; going back, it is the next one.
    const auto& beneath = offset < 0 ? nextView : previousView;
    beneath->setFrame(v);
    // The order matters: the second call puts the swinging artwork above the one just raised.
    base->bringSubviewToFront(beneath.get());
    base->bringSubviewToFront(currentView.get());

    std::shared_ptr<VRLFullscreenArtworkViewController> page = self();
    std::shared_ptr<UIImageView> swinging = currentView;
    // Numbers this swing so that its completion can tell whether a newer one has started.
    const uint64_t swing = ++swingCount;
    // Unlike slide(), the swing holds the page weakly: no song change depends on it, so it need
    // not keep the page alive.
    std::weak_ptr<VRLFullscreenArtworkViewController> weak = page;
    UIView::animateWithDuration(
        kSwingDuration, 0, 0.9, 0.2, UIViewAnimationOptionCurveLinear,
        [swinging, v] {
            // The rotation is removed before the frame is set, for the same reason as at the
            // start.
            swinging->layer().setTransform(CATransform3DIdentity);
            swinging->setFrame(v);
        },
        [weak, swinging, swing](bool finished) {
            auto alive = weak.lock();
            // A swing cut short by a newer one leaves the titles to the newer one; one cut short otherwise
            // (a layout pass, the view leaving) still shows them again, so they never stay hidden.
            if (alive == nullptr || swing != alive->swingCount)
                return;
            swinging->layer().setTransform(CATransform3DIdentity);
            alive->showTitle();
            // Returns the artwork that lay beneath to its place beside the current one.
            if (finished)
                alive->layout();
        });
}

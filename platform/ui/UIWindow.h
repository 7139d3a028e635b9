#pragma once
// The window: the top of a view hierarchy, shown in the program's JUCE window. Its root view fills it (and keeps
// filling it as the window is resized); mouse press, drag and release become one touch, delivered to the view
// hit when it began; key presses that no editor takes are kept for a view about to take the keyboard. The JUCE
// window draws its own title bar, with a minimise and a close button, and its content can be resized to portrait
// shapes from 320 x 480 to 1024 x 1366 points, by its corner grip and from the desktop (the window manager is told
// the limits and the shapes); the screen's bounds follow the window's content size and the views lay out again.
#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

class UIViewController;

class UIWindow : public UIView
{
public:
    static constexpr int minimumWidth = 320, minimumHeight = 480;
    static constexpr int maximumWidth = 1024, maximumHeight = 1366;

    explicit UIWindow(const CGRect& frame);
    ~UIWindow() override;

    static std::shared_ptr<UIWindow> create(const CGRect& frame) { return std::make_shared<UIWindow>(frame); }

    /// The content size the window may take for a requested one: within the limits above and never wider than
    /// tall (a wider request keeps its height and takes that as its width).
    static CGSize portraitSize(CGSize requested);

    /// The view that fills the window (the root controller's view); it is resized with the window.
    std::shared_ptr<UIView> rootView() const { return root; }
    void setRootView(std::shared_ptr<UIView> view);
    /// The controller whose view fills the window: the old one disappears and the new one appears (not
    /// animated).
    std::shared_ptr<UIViewController> rootViewController() const { return rootController; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    /// Shows the window in a JUCE window titled `title` (needs a display); the screen takes the display's
    /// scale and the window's size.
    void makeKeyAndVisible(const std::string& title = "Virelo");
    bool isKeyWindow() const { return host != nullptr; }
    /// Brings the shown window to the user: restored when minimised, raised above the other windows and focused
    /// (the window manager is asked to activate it). Nothing before makeKeyAndVisible.
    void bringToFront();
    /// The JUCE component that shows the window; null before makeKeyAndVisible.
    juce::Component* hostComponent() const;

    void layoutSubviews() override;

    /// A key press that reached the window with no editor to take it (the host sends it here): kept for the
    /// responder that awaits the keyboard (UIResponder::awaitKeyboard), so that typing that begins while a search
    /// field is still on its way in is not lost. False when nobody awaits it.
    bool sendKeyPress(const juce::KeyPress& key);

    /// Touches at a point in window coordinates (the host sends mouse events here; timestamps in seconds). A touch
    /// that begins on a view which, as it is touched, takes the keyboard from the field being edited and hides
    /// itself (a cover that ends editing) goes on, cancelled there, to the view now under the point.
    void sendTouchBegan(CGPoint point, double timestamp);
    void sendTouchMoved(CGPoint point, double timestamp);
    void sendTouchEnded(CGPoint point, double timestamp);
    void sendTouchCancelled(double timestamp);
    /// A wheel or touchpad movement over a point (points; positive moves the content right/down, as a finger
    /// dragging that way would): the innermost scroll view under the point that can move takes it. False when
    /// none did.
    bool sendScrollWheel(CGPoint point, CGFloat deltaX, CGFloat deltaY);

    /// Touches that begin within this time (seconds) and distance (points) of the last one's end count up its
    /// tap count.
    static constexpr double multiTapInterval = 0.35;
    static constexpr double multiTapDistance = 20;

    /// The one way remote-control commands reach the screens: the event (type UIEventTypeRemoteControl, the
    /// subtype 100 to 109) goes to the first responder, which handles it or passes it along its responder
    /// chain. False, and nothing delivered, for another subtype or when there is no first responder.
    /// The media-player remote (MPRIS) is routed here by the application: while the application receives
    /// remote-control events, each command its handler takes in (play, pause, stop, toggle, next, previous, the
    /// seek begin and end) is posted to the main thread and becomes one call of this function with the matching
    /// subtype; the handler itself never touches the screens.
    static bool sendRemoteControlEvent(UIEventSubtype subtype, double timestamp);

private:
    class Host;
    void beginTouch(const std::shared_ptr<UIView>& hit, CGPoint point, double timestamp, int taps);
    std::shared_ptr<UIView> root;
    std::shared_ptr<UIViewController> rootController;
    std::shared_ptr<UITouch> touch;
    std::unique_ptr<Host> host;
    double lastTapTime = -1;
    CGPoint lastTapPoint;
    int lastTapCount = 0;
};

#pragma once
// Receivers of touches. The default handlers pass the touches on to the next responder (a view's superview,
// or the controller that owns the view), so a view that does not handle touches lets its container see them.
// One responder at a time is the first responder: remote-control events start there and, like touches, go on
// along the chain until a responder handles them. A responder about to take the keyboard (once an animation has
// run) may ask for the typing that comes before it does: those key presses are kept and handed to it in order.
#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class UIResponder
{
public:
    virtual ~UIResponder();

    virtual UIResponder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event)
    {
        if (auto* n = nextResponder())
            n->touchesBegan(touches, event);
    }
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event)
    {
        if (auto* n = nextResponder())
            n->touchesMoved(touches, event);
    }
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event)
    {
        if (auto* n = nextResponder())
            n->touchesEnded(touches, event);
    }
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event)
    {
        if (auto* n = nextResponder())
            n->touchesCancelled(touches, event);
    }

    // First responder (UIResponder.cpp).
    /// Whether the responder may become first responder (no by default).
    virtual bool canBecomeFirstResponder() const { return false; }
    /// Makes this the first responder when it may be and the current one lets go; true when it is then.
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    /// Stops being first responder; false when it is and may not let go.
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    /// The current first responder; null when none.
    static UIResponder* currentFirstResponder();

    // Typing that comes before the keyboard is taken (UIResponder.cpp).
    /// Marks this responder as the one about to take the keyboard (a search field whose presentation is still
    /// animating): key presses that reach the window meanwhile, with no editor to take them, are kept for it and
    /// handed over, in order, when it takes the keyboard (takeKeptKeyPresses). The wait ends there, when another
    /// responder is marked, when the wait is stopped or when the responder goes away; what was kept is dropped
    /// with a wait that ends otherwise.
    void awaitKeyboard();
    /// Ends this responder's wait, if it waits, dropping the keys kept for it.
    void stopAwaitingKeyboard();
    bool isAwaitingKeyboard() const;
    /// A key press that no editor took (the window sends it): kept for the responder awaiting the keyboard;
    /// false, and nothing kept, when none waits or when `maximumKeptKeyPresses` are kept already.
    static bool keepKeyPress(const juce::KeyPress& key);
    static constexpr size_t maximumKeptKeyPresses = 256;

    /// A remote-control event (type UIEventTypeRemoteControl); the default passes it to the next responder.
    virtual void remoteControlReceivedWithEvent(UIEvent* event)
    {
        if (auto* n = nextResponder())
            n->remoteControlReceivedWithEvent(event);
    }

protected:
    /// The key presses kept for this responder, oldest first, ending its wait (none when it did not wait). A
    /// responder that awaited the keyboard calls it once it has taken the keyboard and can be typed into.
    std::vector<juce::KeyPress> takeKeptKeyPresses();
};

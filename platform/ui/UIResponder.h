#pragma once
// Receivers of touches. The default handlers pass the touches on to the next responder (a view's superview,
// or the controller that owns the view), so a view that does not handle touches lets its container see them.
// One responder at a time is the first responder: remote-control events start there and, like touches, go on
// along the chain until a responder handles them.
#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"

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

    /// A remote-control event (type UIEventTypeRemoteControl); the default passes it to the next responder.
    virtual void remoteControlReceivedWithEvent(UIEvent* event)
    {
        if (auto* n = nextResponder())
            n->remoteControlReceivedWithEvent(event);
    }
};

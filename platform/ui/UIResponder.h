#pragma once
// Receivers of touches. The default handlers pass the touches on to the next responder (a view's superview,
// or the controller that owns the view), so a view that does not handle touches lets its container see them.
#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"

class UIResponder
{
public:
    virtual ~UIResponder() = default;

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
};

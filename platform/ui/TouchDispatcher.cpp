#include "platform/ui/TouchDispatcher.h"

#include "platform/ui/UIEvent.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIView.h"

#include <vector>

namespace platform::ui
{

void TouchDispatcher::attachRecognizers(UITouch& touch)
{
    touch.gestureRecognizers.clear();
    for (UIView* v = touch.hitView.get(); v != nullptr; v = v->superview())
        for (auto& g : v->gestureRecognizers())
            if (g->shouldReceive(&touch))
                touch.gestureRecognizers.push_back(g);
}

void TouchDispatcher::deliver(const std::shared_ptr<UITouch>& touch)
{
    const UITouchSet touches{touch};
    UIEvent event(touches, touch->timestamp());
    const auto phase = touch->touchPhase;
    const auto recognizers = touch->gestureRecognizers;
    for (auto& g : recognizers) {
        // A recogniser that has failed or finished hears nothing more of this sequence.
        const auto s = g->state();
        if (s == UIGestureRecognizerStateFailed || s == UIGestureRecognizerStateCancelled ||
            s == UIGestureRecognizerStateEnded)
            continue;
        switch (phase) {
        case UITouchPhaseBegan:
            g->touchesBegan(touches, &event);
            break;
        case UITouchPhaseMoved:
        case UITouchPhaseStationary:
            g->touchesMoved(touches, &event);
            break;
        case UITouchPhaseEnded:
            g->touchesEnded(touches, &event);
            break;
        case UITouchPhaseCancelled:
            g->touchesCancelled(touches, &event);
            break;
        }
    }
    if (!touch->cancelledInView && touch->hitView) {
        auto view = touch->hitView;
        switch (phase) {
        case UITouchPhaseBegan:
            view->touchesBegan(touches, &event);
            break;
        case UITouchPhaseMoved:
        case UITouchPhaseStationary:
            view->touchesMoved(touches, &event);
            break;
        case UITouchPhaseEnded:
            view->touchesEnded(touches, &event);
            break;
        case UITouchPhaseCancelled:
            view->touchesCancelled(touches, &event);
            break;
        }
    }
    if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled) {
        touch->cancelledInView = true;
        for (auto& g : recognizers)
            g->sequenceFinished();
        touch->gestureRecognizers.clear();
    }
}

} // namespace platform::ui

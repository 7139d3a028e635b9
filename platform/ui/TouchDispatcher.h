#pragma once
// Hands a touch's phases to the recognisers that watch it and then to its hit view. A touch that ends or is
// cancelled ends every recogniser and the view as well, so no control or recogniser is left tracking.
#include "platform/ui/UITouch.h"

#include <memory>

namespace platform::ui
{

class TouchDispatcher
{
public:
    /// Collects the recognisers of the hit view and its ancestors (innermost first) that take the touch.
    static void attachRecognizers(UITouch& touch);
    /// Delivers the touch's current phase (set on the touch) to its recognisers, then to its view.
    static void deliver(const std::shared_ptr<UITouch>& touch);
};

} // namespace platform::ui

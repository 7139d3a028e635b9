#pragma once
// Paints a window's pending areas at once, as JUCE's own paint timer does on each tick: first the paints that the
// X server has finished are taken in, then whatever is marked is drawn, unless a paint is still on its way to the
// display. Lets the window paint when something changed rather than on a timer (UIWindow). Main thread only.
namespace juce
{
class ComponentPeer;
}

namespace platform::ui::WindowPaint
{

/// Draws the peer's marked areas now; returns false when a paint still on its way held them back (try again
/// shortly: JUCE draws into the image the display is still reading only once it is done).
bool paintPendingAreas(juce::ComponentPeer& peer);

} // namespace platform::ui::WindowPaint

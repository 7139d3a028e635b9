#pragma once
// Base of the watch's interface objects (group, label, button, image, slider, table): a JUCE component that the
// page's controller places and changes through setters. Each setter call counts as one update, so tests can tell
// whether a controller touched an object at all.
#include <juce_gui_basics/juce_gui_basics.h>

namespace watchkit
{

/// Colours of the remote's calm dark look.
namespace WKTheme
{
inline const juce::Colour background{0xff000000};
inline const juce::Colour fill{0xff1e2125};
inline const juce::Colour pressedFill{0xff33383e};
inline const juce::Colour primaryText{0xfff2f2f2};
inline const juce::Colour secondaryText{0xff9a9fa6};
} // namespace WKTheme

class WKInterfaceObject : public juce::Component
{
public:
    WKInterfaceObject() = default;

    void setHidden(bool hidden);
    bool isHidden() const { return !isVisible(); }
    /// Number of setter calls on this object since it was made.
    int updateCount() const { return updates; }

protected:
    /// Counts a setter call and redraws.
    void noteUpdate();

private:
    int updates = 0;
};

} // namespace watchkit

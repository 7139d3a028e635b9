#pragma once
// The spinning activity indicator: twelve spokes whose brightness runs round once a second while animating.
// Hidden when stopped (unless told otherwise). The spin advances on a JUCE timer on the message thread; tests
// and tools may step it with advance().
#include "platform/ui/UIView.h"

#include <juce_events/juce_events.h>

enum UIActivityIndicatorViewStyle {
    UIActivityIndicatorViewStyleWhiteLarge,
    UIActivityIndicatorViewStyleWhite,
    UIActivityIndicatorViewStyleGray
};

class UIActivityIndicatorView : public UIView, private juce::Timer
{
public:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite);
    ~UIActivityIndicatorView() override;
    static std::shared_ptr<UIActivityIndicatorView> create(UIActivityIndicatorViewStyle style)
    {
        return std::make_shared<UIActivityIndicatorView>(style);
    }

    static constexpr int spokes = 12;

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle s);
    UIColor color() const { return colour; }
    void setColor(const UIColor& c);
    bool hidesWhenStopped() const { return hides; }
    void setHidesWhenStopped(bool value);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating; }
    /// Moves the brightest spoke on by one (the timer calls this twelve times a second).
    void advance();
    int phase() const { return step; }

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;

private:
    void timerCallback() override { advance(); }

    UIActivityIndicatorViewStyle style;
    UIColor colour;
    bool hides = true;
    bool animating = false;
    int step = 0;
};

#pragma once
// The spinning activity indicator: twelve spokes whose brightness runs round once a second while animating.
// Hidden when stopped (unless told otherwise). The spin advances on the animation clock (twelve steps a second,
// counted from the clock's time, so manual time in tests steps it too); tests and tools may also step it with
// advance().
#include "platform/ui/UIView.h"

enum UIActivityIndicatorViewStyle {
    UIActivityIndicatorViewStyleWhiteLarge,
    UIActivityIndicatorViewStyleWhite,
    UIActivityIndicatorViewStyleGray
};

class UIActivityIndicatorView : public UIView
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
    /// Moves the brightest spoke on by one (the clock does this twelve times a second while animating).
    void advance();
    int phase() const { return step; }

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;

private:
    void frame(double now);
    void stopClock();

    UIActivityIndicatorViewStyle style;
    UIColor colour;
    bool hides = true;
    bool animating = false;
    int step = 0;
    int clockHandle = 0;
    double lastStep = 0;
};

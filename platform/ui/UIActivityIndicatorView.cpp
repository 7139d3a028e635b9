#include "platform/ui/UIActivityIndicatorView.h"

#include "platform/ui/AnimationClock.h"

#include <cmath>
#include <numbers>

namespace
{
CGFloat sideFor(UIActivityIndicatorViewStyle s)
{
    return s == UIActivityIndicatorViewStyleWhiteLarge ? 37 : 20;
}
UIColor colourFor(UIActivityIndicatorViewStyle s)
{
    return s == UIActivityIndicatorViewStyleGray ? UIColor::grayColor() : UIColor::whiteColor();
}
} // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle s)
    : UIView(CGRectMake(0, 0, sideFor(s), sideFor(s))), style(s), colour(colourFor(s))
{
    setOpaque(false);
    setHidden(true);
}

UIActivityIndicatorView::~UIActivityIndicatorView()
{
    stopClock();
}

void UIActivityIndicatorView::stopClock()
{
    if (clockHandle != 0)
        platform::ui::AnimationClock::shared().removeFrameCallback(clockHandle);
    clockHandle = 0;
}

void UIActivityIndicatorView::frame(double now)
{
    // One step per twelfth of a second of clock time, however the frames fall.
    constexpr double kStep = 1.0 / spokes;
    while (now - lastStep >= kStep) {
        lastStep += kStep;
        advance();
    }
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle s)
{
    style = s;
    colour = colourFor(s);
    const auto c = center();
    setFrame(CGRectMake(c.x - sideFor(s) / 2, c.y - sideFor(s) / 2, sideFor(s), sideFor(s)));
    setNeedsDisplay();
}

void UIActivityIndicatorView::setColor(const UIColor& c)
{
    colour = c;
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool value)
{
    hides = value;
    if (!animating)
        setHidden(hides);
}

void UIActivityIndicatorView::startAnimating()
{
    if (animating)
        return;
    animating = true;
    setHidden(false);
    auto& clock = platform::ui::AnimationClock::shared();
    lastStep = clock.now();
    clockHandle = clock.addFrameCallback([this](double now) { frame(now); });
}

void UIActivityIndicatorView::stopAnimating()
{
    if (!animating)
        return;
    animating = false;
    stopClock();
    if (hides)
        setHidden(true);
}

void UIActivityIndicatorView::advance()
{
    step = (step + 1) % spokes;
    setNeedsDisplay();
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const
{
    return {sideFor(style), sideFor(style)};
}

void UIActivityIndicatorView::drawRect(const CGRect&)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (context == nullptr)
        return;
    const CGRect b = bounds();
    const double radius = std::min(b.size.width, b.size.height) / 2;
    const double inner = radius * 0.5, width = radius * (style == UIActivityIndicatorViewStyleWhiteLarge ? 0.2 : 0.22);
    context->saveGState();
    context->translateCTM(CGRectGetMidX(b), CGRectGetMidY(b));
    context->setLineCap(kCGLineCapRound);
    context->setLineWidth(width);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is brightest; those behind it fade.
        const int age = ((step - i) % spokes + spokes) % spokes;
        const double alpha = 1.0 - 0.8 * age / (spokes - 1);
        const double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * i / spokes;
        const double c = std::cos(angle), s = std::sin(angle);
        const double r0 = inner, r1 = radius - width / 2;
        context->setStrokeColor(colour.colorWithAlphaComponent(colour.alpha() * alpha));
        context->beginPath();
        context->moveToPoint(c * r0, s * r0);
        context->addLineToPoint(c * r1, s * r1);
        context->strokePath();
    }
    context->restoreGState();
}

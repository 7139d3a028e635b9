/*
 * Builds one still view out of the screen layer's basic parts, so that a single picture exercises
 * text, custom drawing, gradients, clipping, tinting and shadows. makeSampleView stacks the parts
 * from top to bottom, and each frame is computed from the one above it, so changing a height moves
 * everything below. The two helpers supply what has no ready-made class: a layer that draws the
 * arc and a small image used only for its shape. Everything hangs from the returned root view, and
 * nothing is kept between calls.
 */
#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextView.h"
#include "tools/virelo-shots/ShotRegistry.h"

#include <cmath>
#include <numbers>

namespace virelo::shots
{

namespace
{

// A custom-drawn layer: a grey track arc and a glowing value arc over it.
class GlowArcLayer : public CALayer
{
public:
    // The angles run from 0.75 pi to 2.25 pi, a sweep of 270 degrees that leaves the gap at the
    // bottom, as y grows downward. The inset of 14 keeps half the line width and the blur of 10
    // inside the layer: bounds of 143 give a radius of 57.5.
    void drawInContext(CGContext& c) override
    {
        const CGRect b = bounds();
        const CGPoint centre{CGRectGetMidX(b), CGRectGetMidY(b)};
        const double r = std::min(b.size.width, b.size.height) / 2 - 14;
        const double start = std::numbers::pi * 0.75, end = std::numbers::pi * 2.25;
        c.setLineWidth(3);
        c.setLineCap(kCGLineCapRound);
        c.setStrokeColor(UIColor::colorWithWhite(161.0 / 255, 1));
        c.beginPath();
        c.addArc(centre.x, centre.y, r, start, end, false);
        c.strokePath();
        const UIColor glow = UIColor::colorWithRed(120.0 / 255, 207.0 / 255, 247.0 / 255, 1);
        c.setStrokeColor(glow);
        // The shadow is set after the grey track has been stroked, so only the value arc glows.
        c.setShadowWithColor({0, 0}, 10, glow.colorWithAlphaComponent(0.95));
        c.beginPath();
        // The value covers 0.6 of the sweep, so it ends at 0.75 pi + 1.5 pi * 0.6 = 1.65 pi.
        c.addArc(centre.x, centre.y, r, start, start + (end - start) * 0.6, false);
        c.strokePath();
    }
};

std::shared_ptr<UIImage> templateDisc()
{
    // Not opaque, so the area around the disc stays transparent; a scale of 0 means the screen's
    // own scale.
    UIGraphicsBeginImageContextWithOptions({24, 24}, false, 0);
    auto* c = UIGraphicsGetCurrentContext();
    c->setFillColor(UIColor::blackColor());
    c->fillEllipseInRect(CGRectMake(2, 2, 20, 20));
    // Punches a transparent square through the middle of the disc. As a template image only its
    // alpha counts, so the hole shows the background while the black is replaced by the tint.
    c->clearRect(CGRectMake(10, 10, 4, 4));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
}

} // namespace

std::shared_ptr<UIView> makeSampleView(CGSize size)
{
    const double W = size.width, H = size.height;
    auto root = UIView::create(CGRectMake(0, 0, W, H));
    root->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));

    // A height of 480 takes the compact sizes; 568 already takes the large ones.
    const bool small = H < 568;
    const double margin = std::trunc(W * 0.05f);

    auto title = UILabel::create(CGRectMake(margin, small ? 8 : 20, W - 2 * margin, small ? 24 : 41));
    title->setFont(UIFont::fontWithName("HelveticaNeue-Thin", small ? 20 : 34));
    title->setTextColor(UIColor::colorWithRed(86.0 / 255, 212.0 / 255, 253.0 / 255, 1));
    title->setText("Virelo Hi-Res Player");
    // The title shrinks to fit its width, down to half its font size (34 to 17), before it is cut
    // off.
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.5);
    root->addSubview(title);

    auto album = UILabel::create(CGRectMake(margin, CGRectGetMaxY(title->frame()) + 4, W - 2 * margin, 19));
    album->setFont(UIFont::fontWithName("HelveticaNeue", small ? 15 : 12));
    album->setTextColor(UIColor::colorWithWhite(234.0 / 255, 1));
    album->setText("ハイレゾ音源 — Symphony No. 9 in D minor, Op. 125 (Live at the Hall)");
    root->addSubview(album);

    auto format = UILabel::create(CGRectMake(margin, CGRectGetMaxY(album->frame()) + 2, W - 2 * margin, 14));
    format->setFont(UIFont::fontWithName("HelveticaNeue-Bold", small ? 10 : 12));
    format->setTextColor(UIColor::colorWithWhite(182.0 / 255, 1));
    format->setText("DSD 5.6 MHz  ·  2 ch  ·  USB Audio");
    format->setShadowColor(UIColor::blackColor().colorWithAlphaComponent(0.75));
    format->setShadowOffset({1, 1});
    root->addSubview(format);

    // The glowing arc in a plain view's layer.
    const double knob = std::trunc(W * 0.45f);
    // The square's side is truncated to whole points. At a width of 320 it is 143, not 144,
    // because 0.45f lies just below 0.45.
    auto arcView = UIView::create(CGRectMake(margin, CGRectGetMaxY(format->frame()) + 10, knob, knob));
    auto arc = std::make_shared<GlowArcLayer>();
    arc->setFrame(arcView->bounds());
    arc->setNeedsDisplay();
    arcView->layer().addSublayer(arc);
    root->addSubview(arcView);

    // Artwork stand-in: a gradient image in a rounded, clipping view.
    auto art = UIView::create(CGRectMake(W - margin - knob, arcView->frame().origin.y, knob, knob));
    art->layer().setCornerRadius(12);
    // Without clipping, the gradient layer's square corners would cover the rounded ones.
    art->setClipsToBounds(true);
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame(art->bounds());
    gradient->setColors({UIColor::colorWithRed(0.9, 0.3, 0.2, 1), UIColor::colorWithRed(0.2, 0.3, 0.9, 1)});
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({1, 1});
    // Added before the disc and the spinner, so that both are drawn over the gradient.
    art->layer().addSublayer(gradient);
    auto tinted = UIImageView::createWithImage(templateDisc());
    tinted->setTintColor(UIColor::colorWithRed(1, 0.85, 0.2, 1));
    tinted->setCenter({knob / 2, knob / 2});
    art->addSubview(tinted);
    auto spinner = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleWhiteLarge);
    spinner->setCenter({knob / 2, knob * 0.78});
    spinner->startAnimating();
    art->addSubview(spinner);
    root->addSubview(art);

    // A lane with a glowing value bar, drawn like a slider's.
    const double laneY = CGRectGetMaxY(arcView->frame()) + 14;
    // The lane does not clip, since the bar's shadow has to spread beyond its 6 points of height.
    // The radius of 3 is half that height and gives round ends.
    auto lane = UIView::create(CGRectMake(margin, laneY, W - 2 * margin, 6));
    lane->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.4));
    lane->layer().setCornerRadius(3);
    auto bar = UIView::create(CGRectMake(0, 0, (W - 2 * margin) * 0.62, 6));
    bar->setBackgroundColor(UIColor::colorWithRed(100.0 / 255, 211.0 / 255, 253.0 / 255, 1));
    bar->layer().setCornerRadius(3);
    bar->layer().setShadowColor(UIColor::colorWithRed(100.0 / 255, 211.0 / 255, 253.0 / 255, 1));
    bar->layer().setShadowOffset({0, 0});
    bar->layer().setShadowRadius(6);
    // A layer's shadow opacity is 0 by default, so the glow appears only because it is set here.
    bar->layer().setShadowOpacity(0.95f);
    lane->addSubview(bar);
    root->addSubview(lane);

    // Takes the height left above the bottom margin, but at least 40 points, so on a very short
    // size it runs past the bottom edge. At 320 x 568, laneY is 267 and the height 265.
    auto text =
        UITextView::create(CGRectMake(margin, laneY + 20, W - 2 * margin, std::max(40.0, H - laneY - 20 - margin)));
    text->setBackgroundColor(UIColor::colorWithWhite(1, 0.06));
    text->setTextColor(UIColor::colorWithWhite(0.85, 1));
    text->setFont(UIFont::fontWithName("HelveticaNeue-Light", small ? 11 : 13));
    text->setText("Songs in the Documents folder play bit-perfect through a USB DAC at their own rate. "
                  "DSD files go out as DoP when the device takes it.\n日本語のテキストも同じフォントで表示されます。");
    text->layer().setCornerRadius(6);
    text->setClipsToBounds(true);
    root->addSubview(text);
    return root;
}

} // namespace virelo::shots

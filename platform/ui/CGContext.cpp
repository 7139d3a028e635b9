/*
 * Paths are transformed to device pixels as they are built, clipped and turned into fills, then
 * painted through JUCE Graphics objects onto a stack of surfaces. The states and the Graphics save
 * stacks move in step, so saving, pushing a surface, popping it and restoring must happen in that
 * order. Most painting goes through draw(), which either paints straight onto the top surface or,
 * with a shadow on, renders a temporary surface that compositeOffscreen() blurs and merges.
 * Clearing and masking instead edit pixels directly. Separate per-thread functions track which
 * context is current.
 */
#include "platform/ui/CGContext.h"

#include <algorithm>
#include <cmath>

namespace
{

// The stack holds plain pointers and never deletes them, and each thread sees its own. A pushed
// context has to stay alive until it is popped.
thread_local std::vector<CGContext*> contextStack;

juce::Rectangle<float> toJuceRect(const CGRect& r)
{
    // Standardizing turns negative sizes into positive ones: origin x 10 with width -4 becomes x 6
    // with width 4.
    const auto s = CGRectStandardize(r);
    return {(float)s.origin.x, (float)s.origin.y, (float)s.size.width, (float)s.size.height};
}

juce::Path rectPath(const CGRect& r)
{
    juce::Path p;
    p.addRectangle(toJuceRect(r));
    return p;
}

// Three box blurs approximate a Gaussian; each pass runs along rows then columns.
void boxBlur(std::vector<float>& a, int w, int h, int radius)
{
    // A radius of zero would average each pixel with itself, so the pass is skipped.
    if (radius <= 0)
        return;
    // One scratch line serves both directions, so it takes the longer side.
    std::vector<float> line((size_t)std::max(w, h));
    // The divisor stays 2 * radius + 1 even near the edges, so pixels beyond the image count as
    // zero and the coverage fades out there.
    const float norm = 1.0f / (float)(2 * radius + 1);
    // `at` returns a reference to a pixel, which lets the same code read and write rows or
    // columns. Each line is copied out first because the results overwrite the input the window
    // still needs.
    auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < length; ++k)
                line[(size_t)k] = at(i, k);
            float sum = 0;
            for (int k = -radius; k <= radius; ++k)
                if (k >= 0 && k < length)
                    sum += line[(size_t)k];
            for (int k = 0; k < length; ++k) {
                at(i, k) = sum * norm;
                // Slides the window by one: the sample leaving on the left is subtracted and the
                // one entering on the right is added, so the cost does not grow with the radius.
                // In the 0, 3, 0 example the sum stays 3 and the output is 1, 1, 1.
                const int out = k - radius, in = k + radius + 1;
                if (out >= 0)
                    sum -= line[(size_t)out];
                if (in < length)
                    sum += line[(size_t)in];
            }
        }
    };
    pass(h, w, [&](int y, int x) -> float& { return a[(size_t)y * (size_t)w + (size_t)x]; });
    pass(w, h, [&](int x, int y) -> float& { return a[(size_t)y * (size_t)w + (size_t)x]; });
}

} // namespace

namespace platform::ui
{

juce::Image shadowImage(const juce::Image& source, double sigma, juce::Colour colour, int& pad)
{
    // Box width for three passes with the Gaussian's variance: sigma^2 = (w^2 - 1) / 4.
    const int radius = sigma > 0 ? (int)std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2) : 0;
    // Each of the three passes spreads coverage by `radius`, so it travels 3 * radius pixels, plus
    // one spare. A sigma of 4 gives (sqrt(65) - 1) / 2 = 3.53, which rounds to radius 4 and pad
    // 13. The caller needs pad to place the grown image.
    pad = radius * 3 + 1;
    const int w = source.getWidth() + 2 * pad, h = source.getHeight() + 2 * pad;
    std::vector<float> a((size_t)w * (size_t)h, 0.0f);
    {
        const juce::Image::BitmapData src(source, juce::Image::BitmapData::readOnly);
        // Only alpha is read, so the colours of the source have no effect on the shadow.
        for (int y = 0; y < source.getHeight(); ++y)
            for (int x = 0; x < source.getWidth(); ++x)
                a[(size_t)(y + pad) * (size_t)w + (size_t)(x + pad)] = src.getPixelColour(x, y).getFloatAlpha();
    }
    for (int i = 0; i < 3; ++i)
        boxBlur(a, w, h, radius);
    juce::Image out(juce::Image::ARGB, w, h, true);
    juce::Image::BitmapData dst(out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Adding and subtracting floats in the running sum can leave tiny errors outside 0 to
            // 1, so the value is clamped before it scales the colour's alpha.
            const float v = std::clamp(a[(size_t)y * (size_t)w + (size_t)x], 0.0f, 1.0f);
            if (v > 0)
                dst.setPixelColour(x, y, colour.withMultipliedAlpha(v));
        }
    return out;
}

} // namespace platform::ui

CGContext* UIGraphicsGetCurrentContext()
{
    return contextStack.empty() ? nullptr : contextStack.back();
}
void UIGraphicsPushContext(CGContext* context)
{
    contextStack.push_back(context);
}
void UIGraphicsPopContext()
{
    // A pop without a matching push does nothing.
    if (!contextStack.empty())
        contextStack.pop_back();
}

// An ARGB target is shared, since juce::Image is a counted handle to its pixels, so drawing shows
// up in the caller's image. Any other format is converted into a new image, and the result must be
// read through image(). A scale that is zero or negative becomes 1.
CGContext::CGContext(juce::Image target, double scale)
    : base(target.getFormat() == juce::Image::ARGB ? target : target.convertedToFormat(juce::Image::ARGB)),
      deviceScale(scale > 0 ? scale : 1)
{
    GState s;
    // The device scale is the outermost transform, so later user transforms work in points and
    // lengths come out in pixels.
    s.ctm = juce::AffineTransform::scale((float)deviceScale);
    states.push_back(s);
    Surface b;
    // The bottom surface shares pixels with `base` and has origin (0, 0). It stays on the stack
    // for the life of the context, which is why the layer code tests for more than one surface.
    b.image = base;
    b.g = std::make_unique<juce::Graphics>(b.image);
    b.g->setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    surfaces.push_back(std::move(b));
}

CGContext::~CGContext()
{
    // Layers still open are composited down to the base image, so their contents are not lost when
    // the context goes away.
    while (surfaces.size() > 1)
        endTransparencyLayer();
}

void CGContext::saveGState()
{
    // The copy includes the clip list. Growing the vector can move its elements, so a reference
    // taken from state() must not be used after this call.
    states.push_back(states.back());
    // The Graphics object keeps its own clip, which has to be saved along with the state so that
    // both return to the same region.
    surface().g->saveState();
}

void CGContext::restoreGState()
{
    // For a layer begun at depth 1, beginning it pushed state 2. With two states left, 2 <= 1 + 1
    // holds and the call is ignored, which leaves that state for the end of the layer to remove.
    if (states.size() <= surface().stateDepth + 1 && surfaces.size() > 1)
        return; // never below the state the open transparency layer began with
    if (states.size() <= 1)
        return;
    states.pop_back();
    surface().g->restoreState();
}

void CGContext::translateCTM(CGFloat tx, CGFloat ty)
{
    // The new transform applies before the existing one. With a device scale of 2, translating by
    // 10 sends user x 5 to 15 and then to pixel 30. Points already in the path do not move.
    state().ctm = juce::AffineTransform::translation((float)tx, (float)ty).followedBy(state().ctm);
}
void CGContext::scaleCTM(CGFloat sx, CGFloat sy)
{
    state().ctm = juce::AffineTransform::scale((float)sx, (float)sy).followedBy(state().ctm);
}
void CGContext::rotateCTM(CGFloat angle)
{
    state().ctm = juce::AffineTransform::rotation((float)angle).followedBy(state().ctm);
}
void CGContext::concatCTM(const CGAffineTransform& t)
{
    state().ctm = platform::ui::toJuce(t).followedBy(state().ctm);
}
CGAffineTransform CGContext::getCTM() const
{
    const auto& m = state().ctm;
    // JUCE names its elements by row and column while this struct goes column by column, so mat10
    // comes before mat01.
    return {m.mat00, m.mat10, m.mat01, m.mat11, m.mat02, m.mat12};
}
juce::AffineTransform CGContext::deviceTransform() const
{
    return state().ctm;
}

void CGContext::setFillColor(const UIColor& c)
{
    state().fill = c;
}
void CGContext::setStrokeColor(const UIColor& c)
{
    state().stroke = c;
}
void CGContext::setLineWidth(CGFloat width)
{
    state().lineWidth = width;
}
void CGContext::setLineCap(CGLineCap cap)
{
    state().cap = cap;
}
void CGContext::setLineJoin(CGLineJoin join)
{
    state().join = join;
}
void CGContext::setAlpha(CGFloat alpha)
{
    state().alpha = std::clamp(alpha, 0.0, 1.0);
}
void CGContext::setShadow(CGSize offset, CGFloat blur)
{
    setShadowWithColor(offset, blur, UIColor::colorWithWhite(0, 1.0 / 3.0));
}
void CGContext::setShadowWithColor(CGSize offset, CGFloat blur, std::optional<UIColor> color)
{
    auto& s = state().shadow;
    // A fully transparent colour counts as no shadow, which spares the offscreen group in draw().
    s.on = color.has_value() && color->alpha() > 0;
    // Offset and blur are kept in points and later multiplied by the device scale alone, so
    // rotating or scaling the CTM does not turn or stretch a shadow.
    s.offset = offset;
    s.blur = std::max(0.0, blur);
    s.color = color.value_or(UIColor::clearColor());
}
void CGContext::setBlendMode(CGBlendMode mode)
{
    state().blend = mode;
}

void CGContext::beginPath()
{
    path.clear();
    pathHasCurrent = false;
}

void CGContext::moveToPoint(CGFloat x, CGFloat y)
{
    // The CTM in force now is baked into the point. Changing the CTM between two path calls
    // affects only the points added afterwards.
    pathCurrent = juce::Point<float>((float)x, (float)y).transformedBy(state().ctm);
    path.startNewSubPath(pathCurrent);
    pathHasCurrent = true;
}

void CGContext::addLineToPoint(CGFloat x, CGFloat y)
{
    // A line without a current point becomes a move, so the first call after beginPath() only sets
    // the start.
    if (!pathHasCurrent)
        return moveToPoint(x, y);
    pathCurrent = juce::Point<float>((float)x, (float)y).transformedBy(state().ctm);
    path.lineTo(pathCurrent);
}

void CGContext::addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y)
{
    // Without a current point the curve starts at its first control point.
    if (!pathHasCurrent)
        moveToPoint(cpx, cpy);
    const auto& m = state().ctm;
    pathCurrent = juce::Point<float>((float)x, (float)y).transformedBy(m);
    path.quadraticTo(juce::Point<float>((float)cpx, (float)cpy).transformedBy(m), pathCurrent);
}

void CGContext::addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y)
{
    if (!pathHasCurrent)
        moveToPoint(cp1x, cp1y);
    const auto& m = state().ctm;
    pathCurrent = juce::Point<float>((float)x, (float)y).transformedBy(m);
    path.cubicTo(juce::Point<float>((float)cp1x, (float)cp1y).transformedBy(m),
                 juce::Point<float>((float)cp2x, (float)cp2y).transformedBy(m), pathCurrent);
}

// Appends a user-space path in device space; its first sub-path joins the current point with a line.
void CGContext::appendDevice(const juce::Path& userPath)
{
    // Works on a copy, since the transform is applied in place and the caller's path must stay in
    // user space.
    juce::Path dev(userPath);
    dev.applyTransform(state().ctm);
    juce::Path::Iterator it(dev);
    bool first = true;
    while (it.next()) {
        using E = juce::Path::Iterator::PathElementType;
        switch (it.elementType) {
        case E::startNewSubPath:
            // Only the leading move can turn into a joining line; later moves start separate
            // sub-paths. Callers that want a detached shape clear pathHasCurrent before calling.
            if (first && pathHasCurrent)
                path.lineTo(it.x1, it.y1);
            else
                path.startNewSubPath(it.x1, it.y1);
            pathCurrent = {it.x1, it.y1};
            break;
        case E::lineTo:
            path.lineTo(it.x1, it.y1);
            pathCurrent = {it.x1, it.y1};
            break;
        case E::quadraticTo:
            path.quadraticTo(it.x1, it.y1, it.x2, it.y2);
            pathCurrent = {it.x2, it.y2};
            break;
        case E::cubicTo:
            path.cubicTo(it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
            pathCurrent = {it.x3, it.y3};
            break;
        case E::closePath:
            path.closeSubPath();
            break;
        }
        first = false;
        pathHasCurrent = true;
    }
}

void CGContext::addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise)
{
    // The arc is built in user space and transformed afterwards, so an uneven scale turns it into
    // an elliptical arc. It is joined by a line to the current point if there is one.
    CGPath arc;
    arc.addArc(x, y, radius, startAngle, endAngle, clockwise);
    appendDevice(arc.juce());
}

void CGContext::addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius)
{
    if (!pathHasCurrent)
        moveToPoint(x1, y1);
    // The current point is stored in device space, but the corner points and the radius are in
    // user space. Mapping it back through the present CTM lets the tangent arc be computed in one
    // space, even if the CTM changed since the point was added.
    const auto inverse = state().ctm.inverted();
    const auto cur = pathCurrent.transformedBy(inverse);
    CGPath p;
    p.moveToPoint(cur.x, cur.y);
    p.addArcToPoint(x1, y1, x2, y2, radius);
    // The path starts at the current point, so its leading move joins it as a zero-length line.
    appendDevice(p.juce());
}

void CGContext::addRect(const CGRect& rect)
{
    // A rectangle is a closed sub-path of its own, not joined to the current point.
    pathHasCurrent = false;
    appendDevice(CGPath::pathWithRect(rect)->juce());
}
void CGContext::addEllipseInRect(const CGRect& rect)
{
    juce::Path p;
    p.addEllipse(toJuceRect(rect));
    const bool had = pathHasCurrent;
    pathHasCurrent = false; // an ellipse is its own sub-path
    appendDevice(p);
    pathHasCurrent = pathHasCurrent || had;
}
void CGContext::addPath(const CGPath& p)
{
    const bool had = pathHasCurrent;
    pathHasCurrent = false;
    appendDevice(p.juce());
    // An empty path appends nothing and would leave the flag false, so the earlier current point
    // is kept in that case.
    pathHasCurrent = pathHasCurrent || had;
}
void CGContext::closePath()
{
    path.closeSubPath();
}
bool CGContext::isPathEmpty() const
{
    return path.isEmpty();
}

// Replays the stored clips on a new surface, whose Graphics starts unclipped. Clips are in device
// space, so they shift by the surface's origin.
void CGContext::applyClips(Surface& s) const
{
    for (const auto& c : state().clips)
        s.g->reduceClipRegion(c, juce::AffineTransform::translation((float)-s.origin.x, (float)-s.origin.y));
}

juce::Rectangle<int> CGContext::clipBoundsDevice() const
{
    juce::Rectangle<int> r = base.getBounds();
    // Uses each clip's bounding box rounded outwards, so the result can be larger than the real
    // clip but does not cut into it. It serves to size surfaces and skip work, while the exact
    // shape is enforced by Graphics.
    for (const auto& c : state().clips)
        r = r.getIntersection(c.getBounds().getSmallestIntegerContainer());
    return r;
}

void CGContext::draw(const CGRect& userBounds, const DrawOperation& op)
{
    const GState& st = state();
    if (st.shadow.on && !CGRectIsNull(userBounds)) {
        // The shape goes into a group that is composited with the shadow.
        // The shape is drawn outside the clip too, as far as its shadow can reach into it; the clip applies when
        // the group is composited.
        const int reach = (int)std::ceil((st.shadow.blur * 1.5 + std::fabs(st.shadow.offset.width) +
                                          std::fabs(st.shadow.offset.height)) *
                                         deviceScale) +
                          4;
        auto area = toJuceRect(userBounds).transformedBy(st.ctm).getSmallestIntegerContainer().expanded(2);
        // A shadow travels about 1.5 times the blur plus its offset. With blur 4, offset (0, 2)
        // and scale 2, reach is (6 + 0 + 2) * 2 + 4 = 20 pixels. Anything farther outside the clip
        // cannot show, so the surface need not hold it.
        area = area.getIntersection(clipBoundsDevice().expanded(reach));
        if (area.isEmpty())
            return;
        // Keeps the shadow and alpha from before the group resets them; the composite step needs
        // the original values.
        const GState with = st;
        const size_t depth = states.size();
        // Must come before pushSurface(), because it saves the Graphics of the surface the group
        // will be composited onto.
        saveGState();
        pushSurface(area, false);
        // Recording the depth stops a restoreGState() inside the operation from dropping the
        // group's own state.
        surfaces.back().stateDepth = depth;
        // The operation draws with no shadow and full alpha, since both are applied once to the
        // finished group. Otherwise they would count twice.
        state().shadow.on = false;
        state().alpha = 1;
        auto& s = surface();
        // `st` may no longer be valid: saving the state above can move the state stack.
        op(*s.g, with.ctm.translated((float)-s.origin.x, (float)-s.origin.y), 1.0f);
        // The image handle is copied out first, because popping the surface destroys `s`.
        Offscreen o{s.image, s.origin};
        surfaces.pop_back();
        states.pop_back();
        // With the group popped, surface() is the parent again, so this matches the save made
        // above.
        surface().g->restoreState();
        compositeOffscreen(o, with);
        return;
    }
    auto& s = surface();
    // Without a shadow the operation paints directly and must apply the alpha it is given itself.
    op(*s.g, st.ctm.translated((float)-s.origin.x, (float)-s.origin.y), (float)st.alpha);
}

void CGContext::fillDevicePath(const juce::Path& devicePath, bool evenOdd, UIColor color)
{
    // Clear mode removes pixels instead of painting, so colour, alpha and shadow play no part.
    if (state().blend == kCGBlendModeClear)
        return clearDevicePath(devicePath);
    juce::Path p(devicePath);
    p.setUsingNonZeroWinding(!evenOdd);
    const auto inv = state().ctm.inverted();
    const auto b = p.getBounds().transformedBy(inv);
    draw(CGRectMake(b.getX(), b.getY(), b.getWidth(), b.getHeight()),
         [&](juce::Graphics& g, const juce::AffineTransform& userToSurface, float alpha) {
             g.setColour(color.toJuce().withMultipliedAlpha(alpha));
             // draw() hands over a user-to-surface transform, while the path is already in device
             // space. Going back through the inverse cancels the CTM and leaves just the shift to
             // the surface's origin.
             g.fillPath(p, inv.followedBy(userToSurface));
         });
}

void CGContext::clearDevicePath(const juce::Path& devicePath)
{
    auto& s = surface();
    auto area = devicePath.getBounds().getSmallestIntegerContainer().getIntersection(clipBoundsDevice());
    // Limits the area to the pixels this surface holds, since the direct pixel access below must
    // stay inside the image.
    area = area.getIntersection(s.image.getBounds() + s.origin);
    if (area.isEmpty())
        return;
    // Coverage is rendered into a temporary image with the same clips, so antialiased edges of
    // both the shape and the clip give partial clearing.
    juce::Image cover(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics cg(cover);
        for (const auto& c : state().clips)
            cg.reduceClipRegion(c, juce::AffineTransform::translation((float)-area.getX(), (float)-area.getY()));
        cg.setColour(juce::Colours::white);
        cg.fillPath(devicePath, juce::AffineTransform::translation((float)-area.getX(), (float)-area.getY()));
    }
    const juce::Image::BitmapData cov(cover, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst(s.image, area.getX() - s.origin.x, area.getY() - s.origin.y, area.getWidth(),
                                area.getHeight(), juce::Image::BitmapData::readWrite);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x) {
            const float keep = 1.0f - cov.getPixelColour(x, y).getFloatAlpha();
            if (keep < 1.0f) {
                // ARGB pixels are premultiplied, so scaling the whole pixel fades colour and alpha
                // together. Coverage 0.25 leaves 75 percent of what was there.
                auto* px = reinterpret_cast<juce::PixelARGB*>(dst.getPixelPointer(x, y));
                px->multiplyAlpha(keep);
            }
        }
}

juce::Path CGContext::strokeOutline(const juce::Path& devicePath) const
{
    const auto& st = state();
    const auto inv = st.ctm.inverted();
    juce::Path user(devicePath);
    // Stroking happens in user space, then the outline goes back to device space. A line width of
    // 1 under a scale of 2 becomes 2 pixels, and uneven scaling makes the line thicker in one
    // direction.
    user.applyTransform(inv);
    const auto join = st.join == kCGLineJoinRound   ? juce::PathStrokeType::curved
                      : st.join == kCGLineJoinBevel ? juce::PathStrokeType::beveled
                                                    : juce::PathStrokeType::mitered;
    const auto cap = st.cap == kCGLineCapRound    ? juce::PathStrokeType::rounded
                     : st.cap == kCGLineCapSquare ? juce::PathStrokeType::square
                                                  : juce::PathStrokeType::butt;
    juce::Path outline;
    juce::PathStrokeType((float)st.lineWidth, join, cap).createStrokedPath(outline, user);
    outline.applyTransform(st.ctm);
    return outline;
}

void CGContext::fillPath()
{
    drawPath(kCGPathFill);
}
void CGContext::eoFillPath()
{
    drawPath(kCGPathEOFill);
}
void CGContext::strokePath()
{
    drawPath(kCGPathStroke);
}

void CGContext::drawPath(CGPathDrawingMode mode)
{
    const bool fill = mode != kCGPathStroke;
    const bool stroke = mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke;
    const bool evenOdd = mode == kCGPathEOFill || mode == kCGPathEOFillStroke;
    // Drawn separately, the stroke's shadow would fall on top of the fill. Both go into one
    // operation so the group is blurred as a single shape.
    if (fill && stroke && state().shadow.on) {
        // Fill and stroke cast one shadow together.
        juce::Path p(path);
        p.setUsingNonZeroWinding(!evenOdd);
        const auto outline = strokeOutline(path);
        const auto inv = state().ctm.inverted();
        // The bounds include the stroke outline, which reaches beyond the fill by part of the line
        // width.
        auto b = p.getBounds().getUnion(outline.getBounds()).transformedBy(inv);
        const UIColor fc = state().fill, sc = state().stroke;
        draw(CGRectMake(b.getX(), b.getY(), b.getWidth(), b.getHeight()),
             [&](juce::Graphics& g, const juce::AffineTransform& t, float alpha) {
                 g.setColour(fc.toJuce().withMultipliedAlpha(alpha));
                 g.fillPath(p, inv.followedBy(t));
                 g.setColour(sc.toJuce().withMultipliedAlpha(alpha));
                 g.fillPath(outline, inv.followedBy(t));
             });
    } else {
        if (fill)
            fillDevicePath(path, evenOdd, state().fill);
        if (stroke)
            fillDevicePath(strokeOutline(path), false, state().stroke);
    }
    // Painting uses up the path, so the next shape starts from nothing.
    beginPath();
}

void CGContext::fillRect(const CGRect& rect)
{
    // Replaces any path under construction, and drawPath() empties it again afterwards.
    beginPath();
    addRect(rect);
    fillPath();
}

void CGContext::strokeRect(const CGRect& rect)
{
    beginPath();
    addRect(rect);
    strokePath();
}

void CGContext::strokeRectWithWidth(const CGRect& rect, CGFloat width)
{
    // Saving around the call keeps the new width from leaking into later strokes.
    saveGState();
    setLineWidth(width);
    strokeRect(rect);
    restoreGState();
}

void CGContext::fillEllipseInRect(const CGRect& rect)
{
    beginPath();
    addEllipseInRect(rect);
    fillPath();
}

void CGContext::strokeEllipseInRect(const CGRect& rect)
{
    beginPath();
    addEllipseInRect(rect);
    strokePath();
}

void CGContext::clearRect(const CGRect& rect)
{
    // Goes straight to the clearing code with a local path, so the current path is untouched and
    // the blend mode does not matter.
    juce::Path p = rectPath(rect);
    p.applyTransform(state().ctm);
    clearDevicePath(p);
}

void CGContext::clip()
{
    juce::Path p(path);
    p.setUsingNonZeroWinding(true);
    // Stored with the state as well as applied to the Graphics, so that layers opened later can
    // replay it and restoreGState() can undo it.
    state().clips.push_back(p);
    auto& s = surface();
    s.g->reduceClipRegion(p, juce::AffineTransform::translation((float)-s.origin.x, (float)-s.origin.y));
    beginPath();
}

void CGContext::eoClip()
{
    juce::Path p(path);
    // The winding rule travels with the stored path, so replaying it on another surface keeps the
    // even-odd holes.
    p.setUsingNonZeroWinding(false);
    state().clips.push_back(p);
    auto& s = surface();
    s.g->reduceClipRegion(p, juce::AffineTransform::translation((float)-s.origin.x, (float)-s.origin.y));
    beginPath();
}

void CGContext::clipToRect(const CGRect& rect)
{
    beginPath();
    addRect(rect);
    clip();
}

CGRect CGContext::getClipBoundingBox() const
{
    // Under a rotated CTM this is the box around the rotated clip box, so it may be larger than
    // the clip itself.
    const auto r = clipBoundsDevice().toFloat().transformedBy(state().ctm.inverted());
    return CGRectMake(r.getX(), r.getY(), r.getWidth(), r.getHeight());
}

bool CGContext::mayDrawIn(const CGRect& rect) const
{
    if (CGRectIsNull(rect))
        return false;
    const auto device = toJuceRect(rect).transformedBy(state().ctm).getSmallestIntegerContainer().expanded(1);
    return device.intersects(clipBoundsDevice());
}

void CGContext::drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, int options)
{
    const auto& m = state().ctm;
    const auto p0 = juce::Point<float>((float)start.x, (float)start.y).transformedBy(m);
    const auto p1 = juce::Point<float>((float)end.x, (float)end.y).transformedBy(m);
    // Beyond the ends the gradient only paints when asked: clip to the band between the two ends otherwise.
    juce::Path band;
    const auto area = clipBoundsDevice().toFloat();
    // A length greater than the clip's diagonal, used to stretch the band sideways and past its
    // ends. A 100 by 50 clip with ends 30 pixels apart gives 100 + 50 + 10 + 30 = 190.
    const float big = area.getWidth() + area.getHeight() + 10 + p0.getDistanceFrom(p1);
    // Coinciding ends have no direction, so the x axis is used to avoid dividing by zero.
    const auto dir = p0 == p1 ? juce::Point<float>(1, 0) : (p1 - p0) / p0.getDistanceFrom(p1);
    const juce::Point<float> normal(-dir.y, dir.x);
    // The options are bit flags tested one by one. Without its flag an end stays at the gradient
    // point, and the band's edge cuts the colour off there.
    const auto a = p0 - dir * ((options & kCGGradientDrawsBeforeStartLocation) ? big : 0.0f);
    const auto b = p1 + dir * ((options & kCGGradientDrawsAfterEndLocation) ? big : 0.0f);
    band.startNewSubPath(a + normal * big);
    band.lineTo(b + normal * big);
    band.lineTo(b - normal * big);
    band.lineTo(a - normal * big);
    band.closeSubPath();
    const auto grad = gradient.toJuce(p0, p1, false);
    const auto inv = m.inverted();
    // The clip's box is passed as the bounds, since the gradient can paint as far as the clip
    // allows.
    const auto ub = area.transformedBy(inv);
    draw(CGRectMake(ub.getX(), ub.getY(), ub.getWidth(), ub.getHeight()),
         [&](juce::Graphics& g, const juce::AffineTransform& t, float alpha) {
             const auto toSurface = inv.followedBy(t);
             // The captured gradient is const, so a copy takes the surface position and alpha.
             auto gr = grad;
             gr.point1 = gr.point1.transformedBy(toSurface);
             gr.point2 = gr.point2.transformedBy(toSurface);
             gr.multiplyOpacity(alpha);
             g.setGradientFill(gr);
             g.fillPath(band, toSurface);
         });
}

void CGContext::drawRadialGradient(const CGGradient& gradient, CGPoint startCenter, CGFloat startRadius,
                                   CGPoint endCenter, CGFloat endRadius, int options)
{
    // Concentric gradients (the common case): the colour runs with the distance from the centre between the two
    // radii.
    const auto& m = state().ctm;
    const auto c = juce::Point<float>((float)endCenter.x, (float)endCenter.y).transformedBy(m);
    // The radii grow by the length of the transformed x unit vector: a CTM that doubles x turns
    // radius 10 into 20 pixels.
    const float scaleLen = juce::Point<float>(m.mat00, m.mat10).getDistanceFromOrigin();
    const float r0 = (float)startRadius * scaleLen, r1 = (float)endRadius * scaleLen;
    std::vector<UIColor> cols = gradient.colors();
    std::vector<CGFloat> locs = gradient.locations();
    // Remap locations from [r0, r1] to [0, r1] for JUCE's gradient, which starts at the centre.
    if (r1 > 0)
        for (auto& l : locs)
            l = (r0 + l * (r1 - r0)) / r1;
    // With r0 = 10 and r1 = 20 the stops 0 and 1 were remapped to 0.5 and 1. Two clear stops at 0
    // and 0.4999 keep the inside of the start circle empty with a nearly hard edge. The max()
    // keeps the second stop from going below zero.
    if (!(options & kCGGradientDrawsBeforeStartLocation) && r0 > 0) {
        cols.insert(cols.begin(), {UIColor::clearColor(), UIColor::clearColor()});
        locs.insert(locs.begin(), {0.0, std::max(0.0, locs.front() - 1e-4)});
    }
    // The disc ends at the end circle unless the colour is to continue outwards; then it gets a
    // radius of 100000 pixels, and its bounds are cut to the clip.
    const float outer = (options & kCGGradientDrawsAfterEndLocation) ? 1e5f : r1;
    CGGradient remapped(cols, locs);
    (void)startCenter;
    const auto grad = remapped.toJuce(c, c + juce::Point<float>(r1, 0), true);
    const auto inv = m.inverted();
    juce::Path disc;
    disc.addEllipse(c.x - outer, c.y - outer, outer * 2, outer * 2);
    const auto ub = disc.getBounds().getIntersection(clipBoundsDevice().toFloat()).transformedBy(inv);
    draw(CGRectMake(ub.getX(), ub.getY(), ub.getWidth(), ub.getHeight()),
         [&](juce::Graphics& g, const juce::AffineTransform& t, float alpha) {
             const auto toSurface = inv.followedBy(t);
             auto gr = grad;
             gr.point1 = gr.point1.transformedBy(toSurface);
             gr.point2 = gr.point2.transformedBy(toSurface);
             gr.multiplyOpacity(alpha);
             g.setGradientFill(gr);
             g.fillPath(disc, toSurface);
         });
}

void CGContext::drawJuceImage(const CGRect& rect, const juce::Image& image)
{
    if (!image.isValid() || CGRectIsEmpty(rect))
        return;
    const auto r = CGRectStandardize(rect);
    // Maps image pixels to the user rectangle, so a 200 pixel wide image drawn 100 points wide is
    // scaled by 0.5 before the CTM applies.
    const auto place = juce::AffineTransform::scale((float)(r.size.width / image.getWidth()),
                                                    (float)(r.size.height / image.getHeight()))
                           .translated((float)r.origin.x, (float)r.origin.y);
    draw(r, [&](juce::Graphics& g, const juce::AffineTransform& t, float alpha) {
        g.setOpacity(alpha);
        g.drawImageTransformed(image, place.followedBy(t));
        // Puts the shared Graphics back to full opacity after the image.
        g.setOpacity(1.0f);
    });
}

void CGContext::pushSurface(juce::Rectangle<int> area, bool clipped)
{
    Surface s;
    // An image needs at least one pixel each way, so an empty area still gets a 1 by 1 surface and
    // the matching pop stays valid.
    s.image = juce::Image(juce::Image::ARGB, std::max(1, area.getWidth()), std::max(1, area.getHeight()), true);
    s.origin = area.getPosition();
    s.g = std::make_unique<juce::Graphics>(s.image);
    s.g->setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    // Transparency layers clip while they are drawn. Shadow groups do not, because parts outside
    // the clip may cast a shadow into it.
    if (clipped)
        applyClips(s);
    surfaces.push_back(std::move(s));
}

void CGContext::beginTransparencyLayer()
{
    beginTransparencyLayerWithRect(CGRectNull);
}

void CGContext::beginTransparencyLayerWithRect(const CGRect& rect)
{
    juce::Rectangle<int> area = clipBoundsDevice();
    // The rectangle only shrinks the layer, and the extra pixel keeps antialiased edges.
    if (!CGRectIsNull(rect))
        area =
            area.getIntersection(toJuceRect(rect).transformedBy(state().ctm).getSmallestIntegerContainer().expanded(1));
    const size_t depth = states.size();
    saveGState();
    pushSurface(area, true);
    surfaces.back().stateDepth = depth;
    // The layer's contents start with neutral settings. The outer alpha and shadow remain in the
    // state below, where endTransparencyLayer() finds them.
    state().shadow.on = false;
    state().alpha = 1;
    state().blend = kCGBlendModeNormal;
}

CGContext::Offscreen CGContext::takeTransparencyLayer()
{
    // With only the base surface there is no layer to take, and the result holds an invalid image.
    if (surfaces.size() <= 1)
        return {};
    const size_t depth = surfaces.back().stateDepth;
    Offscreen o{surfaces.back().image, surfaces.back().origin};
    surfaces.pop_back();
    // Drops states saved inside the layer and never restored: begun at depth 1 with two stray
    // saves the stack holds 4 and returns to 1. The layer's Graphics took its own saves with it,
    // so the parent needs a single restore.
    states.resize(depth);
    surface().g->restoreState();
    return o;
}

void CGContext::endTransparencyLayer()
{
    if (surfaces.size() <= 1)
        return;
    auto o = takeTransparencyLayer();
    // After the layer is taken, state() is the one in force when it began.
    compositeOffscreen(o, state());
}

void CGContext::maskTransparencyLayer(const Offscreen& mask)
{
    // Without an open layer nothing happens, so the base image is never masked.
    if (surfaces.size() <= 1)
        return;
    auto& s = surface();
    juce::Image::BitmapData dst(s.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData m(mask.image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < s.image.getHeight(); ++y)
        for (int x = 0; x < s.image.getWidth(); ++x) {
            // Converts a layer pixel to base pixels and then to mask pixels: x 5 in a layer at 10
            // with a mask at 14 gives 5 + 10 - 14 = 1.
            const int mx = x + s.origin.x - mask.origin.x, my = y + s.origin.y - mask.origin.y;
            float a = 0;
            if (mask.image.isValid() && mx >= 0 && my >= 0 && mx < mask.image.getWidth() && my < mask.image.getHeight())
                a = m.getPixelColour(mx, my).getFloatAlpha();
            reinterpret_cast<juce::PixelARGB*>(dst.getPixelPointer(x, y))->multiplyAlpha(a);
        }
}

void CGContext::compositeOffscreen(const Offscreen& o, const GState& with, bool shadowOnly)
{
    auto& s = surface();
    const float alpha = (float)with.alpha;
    // The shadow is painted first so that the group lies over it. The state's alpha is applied to
    // the two separately.
    if (with.shadow.on) {
        int pad = 0;
        const auto shadow =
            platform::ui::shadowImage(o.image, with.shadow.blur * deviceScale / 2, with.shadow.color.toJuce(), pad);
        const float dx = (float)(with.shadow.offset.width * deviceScale);
        const float dy = (float)(with.shadow.offset.height * deviceScale);
        s.g->setOpacity(alpha);
        // The blurred image is larger by `pad` on each side, so it starts that much earlier. A
        // group at 20 with pad 13 and an offset of 4 pixels lands at 20 - 13 + 4 = 11.
        s.g->drawImageTransformed(shadow,
                                  juce::AffineTransform::translation((float)(o.origin.x - s.origin.x - pad) + dx,
                                                                     (float)(o.origin.y - s.origin.y - pad) + dy));
    }
    if (!shadowOnly) {
        s.g->setOpacity(alpha);
        s.g->drawImageAt(o.image, o.origin.x - s.origin.x, o.origin.y - s.origin.y);
    }
    s.g->setOpacity(1.0f);
}

void CGContext::fillPathShadowOnly(const CGPath& userPath)
{
    if (!state().shadow.on || userPath.isEmpty())
        return;
    const GState with = state();
    juce::Path dev(userPath.juce());
    dev.applyTransform(with.ctm);
    // The whole path is rendered without cutting it to the clip, since parts outside may still
    // cast a shadow inside. The parent's clip applies when the shadow is composited.
    const auto area = dev.getBounds().getSmallestIntegerContainer().expanded(2);
    const size_t depth = states.size();
    saveGState();
    pushSurface(area, false);
    surfaces.back().stateDepth = depth;
    auto& s = surface();
    // Only coverage matters here; the shadow's own colour is put on when it is blurred.
    s.g->setColour(juce::Colours::black);
    s.g->fillPath(dev, juce::AffineTransform::translation((float)-s.origin.x, (float)-s.origin.y));
    Offscreen o{s.image, s.origin};
    surfaces.pop_back();
    states.pop_back();
    surface().g->restoreState();
    // The last argument leaves the black shape out, so just its shadow reaches the surface.
    compositeOffscreen(o, with, true);
}

#pragma once
// The system's small glyphs drawn in code: the table's disclosure chevron and checkmark, the search field's
// magnifier and clear button, and the bar items Add (plus), Search (magnifier) and Play (triangle). Each glyph has
// a natural size in points; drawing fits it into a box (keeping its shape, centred), so callers may draw it at
// any size. Lines are drawn in a single colour; the clear button's cross is drawn in a second one.
#include "platform/ui/CGContext.h"
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIColor.h"

#include <memory>

class UIImage;

namespace platform::ui
{

enum class SystemGlyph {
    DisclosureChevron, ///< ">" at the right end of a table row
    Checkmark,         ///< a row's check
    Magnifier,         ///< the search field's magnifier
    ClearButton,       ///< a filled circle with a cross: empties a text field
    Add,               ///< the bar item Add: a plus
    Search,            ///< the bar item Search: a larger magnifier
    Play               ///< the bar item Play: a triangle pointing right
};

class SystemGlyphs
{
public:
    /// The glyph's natural size in points.
    static CGSize naturalSize(SystemGlyph glyph);
    /// The rectangle the glyph covers when fitted into `box`: its natural shape scaled to fit, centred.
    static CGRect fittedRect(SystemGlyph glyph, const CGRect& box);
    /// Draws the glyph fitted into `box` (user space of the context) in a colour. The clear button's circle takes
    /// `color` and its cross `crossColor`; a clear cross is cut out of the circle.
    static void draw(CGContext& context, SystemGlyph glyph, const CGRect& box, const UIColor& color,
                     const UIColor& crossColor = UIColor::whiteColor());
    /// The glyph at its natural size as an image at a scale (0: the main screen's) in a colour (the clear
    /// button's cross cut out).
    static std::shared_ptr<UIImage> image(SystemGlyph glyph, const UIColor& color, CGFloat scale = 0);
    /// The glyph as a template image (drawn in the tint of the view that shows it).
    static std::shared_ptr<UIImage> templateImage(SystemGlyph glyph, CGFloat scale = 0);
};

} // namespace platform::ui

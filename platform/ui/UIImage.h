#pragma once
// Images in points: pixels at a scale (1, 2 or 3 pixels per point), or a vector drawing (SVG) rendered at the
// scale it is drawn at. Images by name come from resources/images: <name>.svg, else <name>@2x.png, <name>@3x.png
// or <name>.png. Resizable images keep their cap insets fixed and stretch the middle; template images draw
// their alpha in a tint colour.
#include "platform/ui/CGContext.h"
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIColor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
class Bundle;
}

enum UIImageResizingMode { UIImageResizingModeTile, UIImageResizingModeStretch };

enum UIImageRenderingMode {
    UIImageRenderingModeAutomatic,
    UIImageRenderingModeAlwaysOriginal,
    UIImageRenderingModeAlwaysTemplate
};

class UIImage
{
public:
    /// The image of that name in the main bundle's images; null when there is none.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    static std::shared_ptr<UIImage> imageNamed(const std::string& name, const platform::Bundle& bundle);
    /// A picture from bytes (JPEG, PNG, GIF) through the bounded decoder; null when refused or undecodable.
    static std::shared_ptr<UIImage> imageWithData(const std::vector<uint8_t>& data, CGFloat scale = 1);
    /// A picture file read through the bounded decoder (files above its size limit are not read).
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::filesystem::path& path);
    /// Pixels at a scale.
    static std::shared_ptr<UIImage> imageWithJuceImage(const juce::Image& image, CGFloat scale);

    /// Size in points.
    CGSize size() const { return pointSize; }
    CGFloat scale() const { return pixelScale; }
    UIEdgeInsets capInsets() const { return caps; }
    UIImageResizingMode resizingMode() const { return resizing; }
    UIImageRenderingMode renderingMode() const { return rendering; }

    std::shared_ptr<UIImage> resizableImageWithCapInsets(UIEdgeInsets insets,
                                                         UIImageResizingMode mode = UIImageResizingModeTile) const;
    std::shared_ptr<UIImage> imageWithRenderingMode(UIImageRenderingMode mode) const;

    /// Pixels for drawing at a density (vector images are rendered at it; bitmaps are returned as they are).
    juce::Image bitmapForScale(CGFloat scale) const;
    /// The image's pixels at its own scale.
    juce::Image juceImage() const { return bitmapForScale(pixelScale); }

    /// Draws into the current context (nothing without one).
    void drawInRect(const CGRect& rect) const;
    void drawAtPoint(CGPoint point) const;
    /// Draws into a context; template images take `tint` (black without one).
    void drawInRect(CGContext& context, const CGRect& rect, std::optional<UIColor> tint = std::nullopt) const;

    /// PNG bytes of the pixels at the image's scale.
    std::vector<uint8_t> pngData() const;

private:
    UIImage();
    void drawSlice(CGContext& context, const juce::Image& pixels, const CGRect& dst, juce::Rectangle<int> src) const;
    /// The pixels drawInRect draws at a density, tinted when the image is a template: the last ones made are kept
    /// (a window repainting a part of itself draws the same images again and again).
    juce::Image pixelsToDraw(double density, std::optional<UIColor> tint) const;

    struct Drawn;

    CGSize pointSize;
    CGFloat pixelScale = 1;
    juce::Image bitmap;
    std::shared_ptr<const juce::Drawable> drawing;
    UIEdgeInsets caps;
    UIImageResizingMode resizing = UIImageResizingModeTile;
    UIImageRenderingMode rendering = UIImageRenderingModeAutomatic;
    bool resizable = false;
    std::shared_ptr<Drawn> drawn; ///< shared by the image's copies, which draw the same pixels
};

/// Image contexts: drawing into a new image of a size in points at a scale (0 means the main screen's).
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
void UIGraphicsBeginImageContext(CGSize size);
/// The current image context's drawing so far; null when the current context is no image context.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();

#pragma once
// Page dots: one dot per page in a centred row, the current page's dot in its own colour. A tap on the left of
// the current dot goes one page back, on its right one page on, and sends value changed. The colours start from
// the application-wide appearance (set once at launch) unless set on the control itself.
#include "platform/ui/UIControl.h"

#include <optional>

class UIPageControl : public UIControl
{
public:
    static constexpr double dotDiameter = 7;
    static constexpr double dotPitch = 16;

    /// Colours every page control created afterwards starts with (no colour: the built-in one).
    struct Appearance {
        std::optional<UIColor> pageIndicatorTintColor;
        std::optional<UIColor> currentPageIndicatorTintColor;
    };
    static Appearance& appearance();

    explicit UIPageControl(const CGRect& frame = CGRectZero);
    static std::shared_ptr<UIPageControl> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<UIPageControl>(frame);
    }

    long numberOfPages() const { return pages; }
    void setNumberOfPages(long count);
    /// Kept within 0 ... numberOfPages - 1.
    long currentPage() const { return current; }
    void setCurrentPage(long page);
    bool hidesForSinglePage() const { return hidesSingle; }
    void setHidesForSinglePage(bool value);
    UIColor pageIndicatorTintColor() const { return dotColour; }
    void setPageIndicatorTintColor(const UIColor& color);
    UIColor currentPageIndicatorTintColor() const { return currentColour; }
    void setCurrentPageIndicatorTintColor(const UIColor& color);

    /// The size the dots of a number of pages need.
    CGSize sizeForNumberOfPages(long count) const;
    /// Where the dot of a page is drawn (bounds coordinates).
    CGRect rectForDot(long page) const;

    void drawRect(const CGRect& rect) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    long pages = 0;
    long current = 0;
    bool hidesSingle = false;
    UIColor dotColour;
    UIColor currentColour;
};

/*
 * Lets colours be built at compile time from plain doubles through named factories, and converts
 * them to JUCE's type only at the drawing step. Nothing checks the range on the way in, so
 * out-of-range components are stored, read back and compared as given until toJuce() limits them.
 */
#pragma once
// Colours as red, green, blue and alpha components from 0 to 1 (values, copied freely). Properties that may
// hold no colour use std::optional<UIColor>.
#include <juce_graphics/juce_graphics.h>

class UIColor
{
public:
    // All four components start at 0, so a default colour equals clearColor(), not blackColor(),
    // whose alpha is 1.
    constexpr UIColor() = default;
    constexpr UIColor(double r, double g, double b, double a) : r(r), g(g), b(b), a(a) {}

    static constexpr UIColor colorWithRed(double red, double green, double blue, double alpha)
    {
        return {red, green, blue, alpha};
    }
    static constexpr UIColor colorWithWhite(double white, double alpha) { return {white, white, white, alpha}; }

    static constexpr UIColor blackColor() { return {0, 0, 0, 1}; }
    // The decimal points matter: 1 / 3 would be integer division, give 0 and turn this grey into
    // black.
    static constexpr UIColor darkGrayColor() { return colorWithWhite(1.0 / 3.0, 1); }
    static constexpr UIColor lightGrayColor() { return colorWithWhite(2.0 / 3.0, 1); }
    static constexpr UIColor whiteColor() { return {1, 1, 1, 1}; }
    static constexpr UIColor grayColor() { return colorWithWhite(0.5, 1); }
    static constexpr UIColor redColor() { return {1, 0, 0, 1}; }
    static constexpr UIColor greenColor() { return {0, 1, 0, 1}; }
    static constexpr UIColor blueColor() { return {0, 0, 1, 1}; }
    static constexpr UIColor cyanColor() { return {0, 1, 1, 1}; }
    static constexpr UIColor yellowColor() { return {1, 1, 0, 1}; }
    static constexpr UIColor magentaColor() { return {1, 0, 1, 1}; }
    static constexpr UIColor orangeColor() { return {1, 0.5, 0, 1}; }
    static constexpr UIColor purpleColor() { return {0.5, 0, 0.5, 1}; }
    static constexpr UIColor brownColor() { return {0.6, 0.4, 0.2, 1}; }
    static constexpr UIColor clearColor() { return {0, 0, 0, 0}; }

    /// The same colour with another alpha.
    constexpr UIColor colorWithAlphaComponent(double alpha) const { return {r, g, b, alpha}; }

    constexpr double red() const { return r; }
    constexpr double green() const { return g; }
    constexpr double blue() const { return b; }
    constexpr double alpha() const { return a; }

    // Compares the stored doubles exactly, before clamping: reds of 1.5 and 1 differ here although
    // both draw the same.
    bool operator==(const UIColor&) const = default;

    /// The colour for drawing; components are clamped to 0..1.
    juce::Colour toJuce() const
    {
        // Clamps before narrowing to float, so 1.2 becomes 1 and -0.1 becomes 0.
        auto c = [](double v) { return (float)juce::jlimit(0.0, 1.0, v); };
        return juce::Colour::fromFloatRGBA(c(r), c(g), c(b), c(a));
    }

private:
    double r = 0, g = 0, b = 0, a = 0;
};

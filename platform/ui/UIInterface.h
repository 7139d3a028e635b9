#pragma once
// Appearance settings that several bars and text inputs share.

/// The look of a bar: light (default) or black.
enum UIBarStyle { UIBarStyleDefault = 0, UIBarStyleBlack = 1 };

/// The keyboard's look while a text input edits; the desktop keyboard has none, so inputs only keep the value.
enum UIKeyboardAppearance {
    UIKeyboardAppearanceDefault = 0,
    UIKeyboardAppearanceDark = 1,
    UIKeyboardAppearanceLight = 2
};

#pragma once
// Case mapping and script transforms of the platform's string type, done by ICU on UTF-8 texts.
#include <string>
#include <string_view>

namespace platformtext
{

/// Full Unicode upper-casing, independent of the locale ("straße" gives "STRASSE").
std::string uppercaseString(std::string_view text);

/// Full-width forms to half-width ones (ＢＬＵＥ gives BLUE), then katakana to hiragana, full-width and
/// half-width katakana alike (サクラ and ｻｸﾗ give さくら): ICU's "Fullwidth-Halfwidth; Katakana-Hiragana".
/// A text ICU cannot transform is returned unchanged.
std::string fullwidthToHalfwidthThenKatakanaToHiragana(std::string_view text);

} // namespace platformtext

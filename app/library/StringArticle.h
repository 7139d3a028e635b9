#pragma once
// String operations for sorting and indexing titles and names (UTF-8 texts): blanks trimmed, one leading
// English article dropped, characters of a set replaced, and the head of a title's section-index entry
// (a Latin capital, another character, or the head of one of the ten Japanese kana rows).
#include "platform/text/CharacterSet.h"

#include <string>
#include <string_view>

/// The text without whitespace at both ends (blanks, tabs, Unicode space separators; line breaks stay).
std::string trimSpace(std::string_view text);

/// trimSpace of the text without one leading "the ", "a " or "an " (tested in that order, ignoring case);
/// the trimmed text itself when nothing would remain. The result keeps the case of the input.
std::string trimArticle(std::string_view text);

/// Every UTF-16 unit of the text that the set holds replaced by the replacement (an empty replacement deletes
/// it). A surrogate left without its partner becomes U+FFFD.
std::string stringByReplacingCharactersInSet(std::string_view text, const platformtext::CharacterSet& set,
                                             std::string_view replacement);

/// The section-index head of the text: "" for an empty text; else the first character after upper-casing,
/// full-width to half-width and katakana to hiragana; a kana gives the head of its row ("あ", "か", "さ", "た",
/// "な", "は", "ま", "や", "ら", "わ"), anything else itself.
std::string getJapaneseLine(std::string_view text);

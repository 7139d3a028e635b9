#pragma once
// Text comparisons of the platform's string type, done by ICU on UTF-8 texts: plain equality that treats
// canonically equivalent sequences as equal, and the "localized standard" order of file browsers.
#include <string>
#include <string_view>

namespace platformtext
{

/// True when the two UTF-8 texts are equal after canonical composition (NFC): a precomposed letter equals its
/// decomposed form. Case, width and diacritics count.
bool isCanonicallyEqual(std::string_view a, std::string_view b);

/// The UTF-8 text in canonical composed form (NFC); two texts are canonically equal exactly when these are
/// byte-equal, which makes it a key for maps and sets.
std::string composedForm(std::string_view text);

/// Compares as a file browser orders names: by the current locale, ignoring case (accents still count), runs
/// of digits by their numeric value. Negative, zero or positive like strcmp.
int localizedStandardCompare(std::string_view a, std::string_view b);

/// A byte string whose plain byte order (std::string comparison) is the order of localizedStandardCompare.
/// Sorting many texts by their keys is much faster than comparing them pair by pair.
std::string localizedStandardSortKey(std::string_view text);

} // namespace platformtext

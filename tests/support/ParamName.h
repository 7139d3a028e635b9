#pragma once
// Readable names for the cases of parameterised tests, so that a failing case is named by what it holds.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace testsupport
{

/// "<index>_<parts joined by '_'>", with every run of characters outside [A-Za-z0-9] in a part written as one
/// '_' and none at either end of a part: paramName(3, {"(17)Rock"}) is "3_17_Rock", and the index keeps two
/// cases whose texts differ only in punctuation apart. An empty part adds nothing.
std::string paramName(size_t index, std::initializer_list<std::string_view> parts);

/// Text for paramName(): ASCII characters as they are, every other character as '_'.
std::string asciiOf(std::wstring_view text);
std::string asciiOf(std::u32string_view text);

} // namespace testsupport

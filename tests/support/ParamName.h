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

/// Text as a test name, one for one: every character other than an ASCII letter or digit written as '_'.
std::string underscored(std::string_view text);

// Name generators for the last argument of INSTANTIATE_TEST_SUITE_P, for tables of cases that carry their own
// names:
//   INSTANTIATE_TEST_SUITE_P(Cases, ReaderTest, testing::ValuesIn(kCases), testsupport::byName);
// byName and byLabel name each case by its `name` or `label` member as it is (it must be a valid test name);
// byNameUnderscored and byLabelUnderscored pass it through underscored(); indexedByName is
// paramName(index, {name}), for names that may repeat or hold punctuation.

struct ByName {
    template <typename Info> std::string operator()(const Info& info) const { return std::string(info.param.name); }
};
struct ByLabel {
    template <typename Info> std::string operator()(const Info& info) const { return std::string(info.param.label); }
};
struct ByNameUnderscored {
    template <typename Info> std::string operator()(const Info& info) const { return underscored(info.param.name); }
};
struct ByLabelUnderscored {
    template <typename Info> std::string operator()(const Info& info) const { return underscored(info.param.label); }
};
struct IndexedByName {
    template <typename Info> std::string operator()(const Info& info) const
    {
        return paramName(info.index, {info.param.name});
    }
};

inline constexpr ByName byName{};
inline constexpr ByLabel byLabel{};
inline constexpr ByNameUnderscored byNameUnderscored{};
inline constexpr ByLabelUnderscored byLabelUnderscored{};
inline constexpr IndexedByName indexedByName{};

} // namespace testsupport

#pragma once
// The place of a row in a table: a section and a row inside it. A value, ordered by section and then row, usable
// as a key of ordered and hashed containers.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

using NSInteger = std::int64_t;

class NSIndexPath
{
public:
    constexpr NSIndexPath() = default;
    constexpr NSIndexPath(NSInteger section, NSInteger row) : sectionIndex(section), rowIndex(row) {}

    static constexpr NSIndexPath indexPathForRow(NSInteger row, NSInteger section) { return {section, row}; }

    constexpr NSInteger section() const { return sectionIndex; }
    constexpr NSInteger row() const { return rowIndex; }

    constexpr bool operator==(const NSIndexPath&) const = default;
    constexpr std::strong_ordering operator<=>(const NSIndexPath&) const = default;

private:
    NSInteger sectionIndex = 0; // compared first
    NSInteger rowIndex = 0;
};

template <> struct std::hash<NSIndexPath> {
    std::size_t operator()(const NSIndexPath& p) const noexcept
    {
        const std::size_t s = std::hash<NSInteger>{}(p.section());
        return s ^ (std::hash<NSInteger>{}(p.row()) + 0x9e3779b97f4a7c15ULL + (s << 6) + (s >> 2));
    }
};

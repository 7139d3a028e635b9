#pragma once
// A range of characters: where it starts and how many it spans.
#include <cstddef>

struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const NSRange&) const = default;
};

inline NSRange NSMakeRange(std::size_t location, std::size_t length)
{
    return {location, length};
}

#include "platform/mediaplayer/MPMediaPropertyPredicate.h"

#include "platform/mediaplayer/MPMediaItem.h"

#include <optional>

namespace
{

// A number as a signed 128-bit value, or a real number; nothing for texts and absence.
struct Number {
    bool isReal = false;
    __int128 integer = 0;
    double real = 0.0;
};

std::optional<Number> numberOf(const MPMediaPropertyValue& v)
{
    Number n;
    if (const auto* b = std::get_if<bool>(&v))
        n.integer = *b ? 1 : 0;
    else if (const auto* i = std::get_if<int64_t>(&v))
        n.integer = *i;
    else if (const auto* u = std::get_if<uint64_t>(&v))
        n.integer = *u;
    else if (const auto* d = std::get_if<double>(&v)) {
        n.isReal = true;
        n.real = *d;
    } else
        return std::nullopt;
    return n;
}

bool equal(const MPMediaPropertyValue& a, const MPMediaPropertyValue& b)
{
    if (std::holds_alternative<std::monostate>(a) || std::holds_alternative<std::monostate>(b))
        return false;
    if (const auto* s = std::get_if<std::string>(&a)) {
        const auto* t = std::get_if<std::string>(&b);
        return t != nullptr && *s == *t;
    }
    const auto x = numberOf(a), y = numberOf(b);
    if (!x || !y)
        return false;
    if (x->isReal || y->isReal) {
        const double dx = x->isReal ? x->real : static_cast<double>(x->integer);
        const double dy = y->isReal ? y->real : static_cast<double>(y->integer);
        return dx == dy;
    }
    return x->integer == y->integer;
}

} // namespace

MPMediaPropertyPredicate::MPMediaPropertyPredicate(MPMediaPropertyValue value, std::string property)
    : propertyValue(std::move(value)), propertyName(std::move(property))
{
}

MPMediaPropertyPredicate MPMediaPropertyPredicate::predicateWithValue(MPMediaPropertyValue value, std::string property)
{
    return MPMediaPropertyPredicate(std::move(value), std::move(property));
}

bool MPMediaPropertyPredicate::evaluate(const MPMediaItem& item) const
{
    return equal(item.valueForProperty(propertyName), propertyValue);
}

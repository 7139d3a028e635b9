/*
 * Converts property values to and from JSON and between scalar types, and encodes bytes as Base64.
 * JSON cannot tell 3.0 from 3 or hold raw bytes, so toPico writes such values as one-entry objects
 * whose key is a tag, and fromPico turns them back. fromJson measures the nesting first, then
 * parses, checks what follows the value and converts. The scalar conversions read text leniently,
 * taking a leading number and ignoring the rest, while the JSON and Base64 readers reject
 * malformed input.
 */
#include "platform/foundation/PropertyValue.h"

#include <picojson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace platform
{

namespace
{

// Keys of the one-entry objects that carry what plain JSON would lose. They are part of the stored
// form, so changing one makes earlier output read back as an ordinary dictionary.
const char* const realTag = "$real";
const char* const dataTag = "$data";
const char* const dictTag = "$dict";
// Bounds both the brackets counted in the text and the recursion of fromPico.
constexpr int maxDepth = 512;

std::string trimLeadingSpace(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() &&
           (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v'))
        ++i;
    return s.substr(i);
}

// Leading decimal integer of a text, as a number object's integer value reads it: optional sign, digits,
// anything after ignored; 0 when there are no digits. Saturates at the integer limits.
int64_t leadingInteger(const std::string& text)
{
    const std::string s = trimLeadingSpace(text);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const int d = s[i] - '0';
        if (!negative) {
            // Tests before multiplying, since signed overflow is undefined. With v at
            // 922337203685477580, a next digit of 7 still fits, but 8 lowers the bound to
            // 922337203685477579 and the result saturates.
            if (v > (INT64_MAX - d) / 10)
                return INT64_MAX;
            v = v * 10 + d;
        } else {
            // Negative numbers are built downwards because the magnitude of INT64_MIN does not fit
            // a positive int64_t.
            if (v < (INT64_MIN + d) / 10)
                return INT64_MIN;
            v = v * 10 - d;
        }
    }
    return v;
}

// Reads "1.5 kg" as 1.5. Text without a leading number gives 0, and so does one out of range, such
// as "1e999".
double leadingDouble(const std::string& text)
{
    std::string s = trimLeadingSpace(text);
    // std::from_chars accepts a minus sign but not a plus.
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

// True for a leading Y or T in either case, or for a number whose first digit after any zeros is 1
// to 9. So "007" and "-1" are true, while "0.5" is false because the scan stops at the point.
bool leadingTruth(const std::string& text)
{
    const std::string s = trimLeadingSpace(text);
    if (s.empty())
        return false;
    if (s[0] == 'Y' || s[0] == 'y' || s[0] == 'T' || s[0] == 't')
        return true;
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    while (i < s.size() && s[i] == '0')
        ++i;
    return i < s.size() && s[i] >= '1' && s[i] <= '9';
}

// Whole numbers need the tag because they would be written without a fraction and read back as
// integers; infinities and NaN need it because JSON has no number for them.
bool needsRealTag(double v)
{
    return !std::isfinite(v) || std::trunc(v) == v;
}

picojson::value toPico(const PropertyValue& v);

picojson::value realToPico(double v)
{
    if (!needsRealTag(v))
        return picojson::value(v);
    picojson::object tagged;
    if (std::isnan(v))
        tagged[realTag] = picojson::value("nan");
    else if (std::isinf(v))
        tagged[realTag] = picojson::value(v > 0 ? "inf" : "-inf");
    else if (v == 0.0 && std::signbit(v))
        tagged[realTag] = picojson::value("-0");
    else
        tagged[realTag] = picojson::value(v);
    return picojson::value(tagged);
}

picojson::value toPico(const PropertyValue& v)
{
    switch (v.type()) {
    case PropertyValue::Type::Null:
        return picojson::value();
    case PropertyValue::Type::Bool:
        return picojson::value(*v.boolIf());
    case PropertyValue::Type::Integer:
        return picojson::value(*v.integerIf());
    case PropertyValue::Type::Real:
        return realToPico(*v.realIf());
    case PropertyValue::Type::String:
        return picojson::value(*v.stringIf());
    case PropertyValue::Type::Data: {
        picojson::object tagged;
        tagged[dataTag] = picojson::value(encodeBase64(*v.dataIf()));
        return picojson::value(tagged);
    }
    case PropertyValue::Type::Array: {
        picojson::array out;
        out.reserve(v.arrayIf()->size());
        for (const auto& item : *v.arrayIf())
            out.push_back(toPico(item));
        return picojson::value(out);
    }
    case PropertyValue::Type::Dictionary: {
        picojson::object out;
        for (const auto& [key, item] : *v.dictionaryIf())
            out[key] = toPico(item);
        // For example, a dictionary holding just "$data" is written as {"$dict": {"$data": ...}}.
        // With two or more keys no wrapping is needed, since fromPico looks for tags only in
        // one-entry objects.
        if (out.size() == 1 && !out.begin()->first.empty() && out.begin()->first[0] == '$') {
            // A lone key that looks like a tag: wrap it so that it reads back as a dictionary.
            picojson::object wrapped;
            wrapped[dictTag] = picojson::value(out);
            return picojson::value(wrapped);
        }
        return picojson::value(out);
    }
    }
    return picojson::value();
}

bool fromPico(const picojson::value& v, PropertyValue& out, std::string& error, int depth);

// Takes the keys literally, without looking for a tag among them, which is what lets the content
// of a "$dict" wrapper stay a dictionary. The values still go through fromPico, and out is
// assigned only once all of them have converted.
bool dictionaryFromPico(const picojson::object& o, PropertyValue& out, std::string& error, int depth)
{
    PropertyValue::Dictionary d;
    for (const auto& [key, item] : o)
        if (!fromPico(item, d[key], error, depth + 1))
            return false;
    out = PropertyValue(std::move(d));
    return true;
}

bool realFromTag(const picojson::value& item, PropertyValue& out)
{
    // A tagged whole number such as {"$real": 3} is parsed as an integer, so it is cast back to
    // 3.0 here.
    if (item.is<int64_t>()) {
        out = PropertyValue(static_cast<double>(item.get<int64_t>()));
        return true;
    }
    if (item.is<double>()) {
        out = PropertyValue(item.get<double>());
        return true;
    }
    if (!item.is<std::string>())
        return false;
    const auto& s = item.get<std::string>();
    if (s == "nan")
        out = PropertyValue(std::nan(""));
    else if (s == "inf")
        out = PropertyValue(HUGE_VAL);
    else if (s == "-inf")
        out = PropertyValue(-HUGE_VAL);
    else if (s == "-0")
        out = PropertyValue(-0.0);
    else
        return false;
    return true;
}

// Rebuilds a value recursively, one depth step per array or dictionary level. On failure it
// returns false with the reason in error, and the first failure ends the whole conversion.
bool fromPico(const picojson::value& v, PropertyValue& out, std::string& error, int depth)
{
    if (depth > maxDepth) {
        error = "nesting too deep";
        return false;
    }
    if (v.is<picojson::null>()) {
        out = PropertyValue();
    } else if (v.is<bool>()) {
        out = PropertyValue(v.get<bool>());
    } else if (v.is<int64_t>()) {
        // Tested before double, because picojson's is<double> is also true for integers; in the
        // other order integers would become reals.
        out = PropertyValue(v.get<int64_t>());
    } else if (v.is<double>()) {
        out = PropertyValue(v.get<double>());
    } else if (v.is<std::string>()) {
        out = PropertyValue(v.get<std::string>());
    } else if (v.is<picojson::array>()) {
        const auto& a = v.get<picojson::array>();
        PropertyValue::Array items(a.size());
        for (size_t i = 0; i < a.size(); ++i)
            if (!fromPico(a[i], items[i], error, depth + 1))
                return false;
        out = PropertyValue(std::move(items));
    } else {
        const auto& o = v.get<picojson::object>();
        // A lone key that is none of the tags falls through to an ordinary dictionary, but a known
        // tag with unsuitable content is an error.
        if (o.size() == 1) {
            const auto& [key, item] = *o.begin();
            if (key == realTag) {
                if (realFromTag(item, out))
                    return true;
                error = "bad real value";
                return false;
            }
            if (key == dataTag) {
                if (item.is<std::string>())
                    if (auto data = decodeBase64(item.get<std::string>())) {
                        out = PropertyValue(std::move(*data));
                        return true;
                    }
                error = "bad data value";
                return false;
            }
            if (key == dictTag) {
                if (item.is<picojson::object>())
                    return dictionaryFromPico(item.get<picojson::object>(), out, error, depth);
                error = "bad dictionary value";
                return false;
            }
        }
        return dictionaryFromPico(o, out, error, depth);
    }
    return true;
}

// The deepest nesting of arrays and objects in a JSON text (strings skipped). Checked before parsing, since
// the parser recurses once per level.
int nestingDepth(const std::string& text)
{
    // For [{"a": "]"}] the result is 2: the bracket inside the string is not counted. A scalar
    // alone gives 0.
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Gives the shortest text that reads back as the same double, independent of the locale: 0.1 gives
// "0.1" and 3.0 gives "3". That form fits well within the buffer.
std::string formatReal(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

// Any number other than zero is true, NaN included, since it compares unequal to 0.0. Null, data,
// arrays and dictionaries have no scalar reading and give nullopt, as in the conversions below.
std::optional<bool> PropertyValue::toBool() const
{
    switch (type()) {
    case Type::Bool:
        return *boolIf();
    case Type::Integer:
        return *integerIf() != 0;
    case Type::Real:
        return *realIf() != 0.0;
    case Type::String:
        return leadingTruth(*stringIf());
    default:
        return std::nullopt;
    }
}

std::optional<int64_t> PropertyValue::toInteger() const
{
    switch (type()) {
    case Type::Bool:
        return *boolIf() ? 1 : 0;
    case Type::Integer:
        return *integerIf();
    case Type::Real: {
        const double d = *realIf();
        if (std::isnan(d))
            return 0;
        // The constant is 2^63, one more than INT64_MAX, hence >=. Casting a double outside the
        // integer range is undefined, so both ends and NaN are settled before the cast.
        if (d >= 9.2233720368547758e18)
            return INT64_MAX;
        if (d <= -9.2233720368547758e18)
            return INT64_MIN;
        // Drops the fraction towards zero: -2.7 becomes -2.
        return static_cast<int64_t>(d);
    }
    case Type::String:
        return leadingInteger(*stringIf());
    default:
        return std::nullopt;
    }
}

std::optional<double> PropertyValue::toDouble() const
{
    switch (type()) {
    case Type::Bool:
        return *boolIf() ? 1.0 : 0.0;
    case Type::Integer:
        // Above 2^53 not every integer has an exact double: 9007199254740993 becomes
        // 9007199254740992.
        return static_cast<double>(*integerIf());
    case Type::Real:
        return *realIf();
    case Type::String:
        return leadingDouble(*stringIf());
    default:
        return std::nullopt;
    }
}

std::optional<std::string> PropertyValue::toString() const
{
    switch (type()) {
    case Type::Bool:
        return std::string(*boolIf() ? "1" : "0");
    case Type::Integer:
        return std::to_string(*integerIf());
    case Type::Real:
        return formatReal(*realIf());
    case Type::String:
        return *stringIf();
    default:
        return std::nullopt;
    }
}

// Returns nullptr both for a missing key and when this value is not a dictionary. A key that holds
// a null value still gives a pointer.
const PropertyValue* PropertyValue::find(const std::string& key) const
{
    const auto* d = dictionaryIf();
    if (d == nullptr)
        return nullptr;
    const auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

std::string PropertyValue::toJson(bool pretty) const
{
    return toPico(*this).serialize(pretty);
}

// Failures from the parser, the trailing text check, the conversion and exceptions all gather in
// err, which reaches the caller only when no value is returned. On success *error is left as it
// was.
std::optional<PropertyValue> PropertyValue::fromJson(const std::string& text, std::string* error)
{
    std::string err;
    if (nestingDepth(text) > maxDepth) {
        if (error != nullptr)
            *error = "nesting too deep";
        return std::nullopt;
    }
    try {
        picojson::value v;
        // This form of parse stops after the first complete value and returns the position
        // reached, so the rest of the text has to be checked separately.
        auto end = picojson::parse(v, text.begin(), text.end(), &err);
        if (err.empty()) {
            // Only white space may follow the value.
            for (; end != text.end(); ++end)
                if (*end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') {
                    err = "text after the JSON value";
                    break;
                }
        }
        PropertyValue result;
        if (err.empty() && fromPico(v, result, err, 0))
            return result;
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (error != nullptr)
        *error = err;
    return std::nullopt;
}

// Each three bytes become one 24-bit number, read out as four 6-bit indexes: 0x4D 0x61 0x6E gives
// "TWFu".
std::string encodeBase64(const PropertyValue::Data& data)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes need 8.
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const uint32_t n = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    const size_t rest = data.size() - i;
    // Missing bytes count as zero bits and their characters become padding: 0x4D alone gives
    // "TQ==", and 0x4D 0x61 gives "TWE=".
    if (rest > 0) {
        uint32_t n = uint32_t(data[i]) << 16;
        if (rest == 2)
            n |= uint32_t(data[i + 1]) << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Accepts padded text only: white space, other alphabets and lengths that are not a multiple of
// four give nullopt. Empty text gives empty data, not a failure.
std::optional<PropertyValue::Data> decodeBase64(const std::string& text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    if (text.size() % 4 != 0)
        return std::nullopt;
    PropertyValue::Data out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding may stand only in the last two places of the final group; elsewhere "="
            // reaches value(), or the check for data after padding, and is rejected.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0)
                return std::nullopt; // data after padding
            v[k] = value(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        // For "TQ==" the indexes are 19, 16, 0 and 0, so n is 0x4D0000. With pad at 2, just the
        // top byte 0x4D is kept.
        const uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        out.push_back(uint8_t(n >> 16));
        if (pad < 2)
            out.push_back(uint8_t(n >> 8));
        if (pad < 1)
            out.push_back(uint8_t(n));
    }
    return out;
}

} // namespace platform

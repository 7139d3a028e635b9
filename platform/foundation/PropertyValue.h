#pragma once
// A typed value of the user defaults and of stored settings: null, bool, integer (64-bit), real (double), string
// (UTF-8), data (bytes), array, or dictionary (string keys, kept sorted).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform
{

class PropertyValue
{
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Array, Dictionary };
    using Data = std::vector<uint8_t>;
    using Array = std::vector<PropertyValue>;
    using Dictionary = std::map<std::string, PropertyValue>;

    PropertyValue() = default;
    PropertyValue(std::nullptr_t) {}
    PropertyValue(bool v) : value(v) {}
    PropertyValue(int v) : value(static_cast<int64_t>(v)) {}
    PropertyValue(long v) : value(static_cast<int64_t>(v)) {}
    PropertyValue(long long v) : value(static_cast<int64_t>(v)) {}
    PropertyValue(unsigned v) : value(static_cast<int64_t>(v)) {}
    /// Unsigned values above the largest integer are stored as that largest integer.
    PropertyValue(unsigned long v) : value(clampUnsigned(v)) {}
    PropertyValue(unsigned long long v) : value(clampUnsigned(v)) {}
    PropertyValue(double v) : value(v) {}
    PropertyValue(float v) : value(static_cast<double>(v)) {}
    PropertyValue(const char* v) : value(std::string(v != nullptr ? v : "")) {}
    PropertyValue(std::string v) : value(std::move(v)) {}
    PropertyValue(Data v) : value(std::move(v)) {}
    PropertyValue(Array v) : value(std::move(v)) {}
    PropertyValue(Dictionary v) : value(std::move(v)) {}

    Type type() const { return static_cast<Type>(value.index()); }
    bool isNull() const { return type() == Type::Null; }
    /// True for bool, integer and real: the values a number object holds.
    bool isNumber() const { return type() == Type::Bool || type() == Type::Integer || type() == Type::Real; }

    /// The value itself when it has that type, else null.
    const bool* boolIf() const { return std::get_if<bool>(&value); }
    const int64_t* integerIf() const { return std::get_if<int64_t>(&value); }
    const double* realIf() const { return std::get_if<double>(&value); }
    const std::string* stringIf() const { return std::get_if<std::string>(&value); }
    const Data* dataIf() const { return std::get_if<Data>(&value); }
    const Array* arrayIf() const { return std::get_if<Array>(&value); }
    const Dictionary* dictionaryIf() const { return std::get_if<Dictionary>(&value); }
    Array* arrayIf() { return std::get_if<Array>(&value); }
    Dictionary* dictionaryIf() { return std::get_if<Dictionary>(&value); }

    /// Number conversions as a number object gives them: bool, integer and real convert into each other; a
    /// string is read as a number ("YES"/"true" count as true); anything else gives nullopt.
    std::optional<bool> toBool() const;
    std::optional<int64_t> toInteger() const;
    std::optional<double> toDouble() const;
    /// A string as it is; a number as text (integers in decimal, reals shortest round-trip, bools "1"/"0").
    std::optional<std::string> toString() const;

    /// The entry of a dictionary, or null when this is no dictionary or has no such key.
    const PropertyValue* find(const std::string& key) const;

    bool operator==(const PropertyValue& other) const = default;

    /// JSON text with types that read back exactly: integers as JSON integers, reals tagged when they would
    /// read back as integers or are not finite, data as base64 with a type tag, dictionaries whose only key
    /// looks like a tag wrapped.
    std::string toJson(bool pretty = false) const;
    /// Reads toJson's text (any other JSON also reads: numbers with a fraction or exponent become reals).
    /// Returns nullopt for text that is not JSON. Error text, when asked for, goes to `error`.
    static std::optional<PropertyValue> fromJson(const std::string& text, std::string* error = nullptr);

private:
    static int64_t clampUnsigned(unsigned long long v)
    {
        return v > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
    }

    std::variant<std::monostate, bool, int64_t, double, std::string, Data, Array, Dictionary> value;
};

/// Base64 (standard alphabet, padded).
std::string encodeBase64(const PropertyValue::Data& data);
/// Reads base64; nullopt when the text is not valid base64.
std::optional<PropertyValue::Data> decodeBase64(const std::string& text);

} // namespace platform

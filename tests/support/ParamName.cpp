/*
 * Turns free text into names made of ASCII letters, digits and underscores for parameterised
 * tests. paramName() squeezes and trims, while underscored() and asciiOf() replace one character
 * by one and so keep the length.
 */
#include "tests/support/ParamName.h"

namespace testsupport
{

namespace
{

// Explicit ranges keep the answer independent of the locale and valid for negative char values.
bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

template <typename Char> std::string ascii(std::basic_string_view<Char> text)
{
    std::string out;
    out.reserve(text.size());
    // The unsigned cast turns a negative wide character into a large value, so it becomes '_' as
    // well.
    for (Char c : text)
        out.push_back(static_cast<uint32_t>(c) < 0x80 ? static_cast<char>(c) : '_');
    return out;
}

} // namespace

std::string paramName(size_t index, std::initializer_list<std::string_view> parts)
{
    std::string name = std::to_string(index);
    for (std::string_view part : parts) {
        std::string cleaned;
        bool gap = false;
        for (char c : part) {
            if (!isNameCharacter(c)) {
                gap = true;
                continue;
            }
            // The underscore waits for the next kept character, so a trailing run leaves none; the
            // empty check drops a leading one.
            if (gap && !cleaned.empty())
                cleaned.push_back('_');
            gap = false;
            cleaned.push_back(c);
        }
        if (!cleaned.empty())
            name += "_" + cleaned;
    }
    return name;
}

std::string underscored(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (!isNameCharacter(c))
            c = '_';
    return out;
}

std::string asciiOf(std::wstring_view text)
{
    return ascii(text);
}

std::string asciiOf(std::u32string_view text)
{
    return ascii(text);
}

} // namespace testsupport

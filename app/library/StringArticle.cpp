#include "app/library/StringArticle.h"

#include "platform/text/StringTransform.h"

#include <array>

namespace
{

// Decodes the UTF-8 character at text[i], advancing i; invalid bytes give U+FFFD one byte at a time.
char32_t decodeUtf8(std::string_view text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isWhitespace(char32_t c)
{
    static const platformtext::CharacterSet whitespace = platformtext::CharacterSet::whitespaceCharacterSet();
    return c < 0x10000 && whitespace.characterIsMember(static_cast<char16_t>(c));
}

// ASCII case-insensitive prefix test. The articles are ASCII and no other character lower-cases to their
// letters, so this is the same as testing the lower-cased text.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The head of the kana row of a unit in U+3041..U+3096 or U+31F0..U+31FF.
const char* kanaRowHead(char16_t u)
{
    struct Row {
        char16_t first;
        char16_t last;
        const char* head;
    };
    static constexpr std::array<Row, 20> rows{{
        {0x3041, 0x304A, "あ"}, {0x3094, 0x3094, "あ"}, {0x304B, 0x3054, "か"}, {0x3095, 0x3096, "か"},
        {0x31F0, 0x31F0, "か"}, {0x3055, 0x305E, "さ"}, {0x31F1, 0x31F2, "さ"}, {0x305F, 0x3069, "た"},
        {0x31F3, 0x31F3, "た"}, {0x306A, 0x306E, "な"}, {0x31F4, 0x31F4, "な"}, {0x306F, 0x307D, "は"},
        {0x31F5, 0x31F9, "は"}, {0x307E, 0x3082, "ま"}, {0x31FA, 0x31FA, "ま"}, {0x3083, 0x3088, "や"},
        {0x3089, 0x308D, "ら"}, {0x31FB, 0x31FF, "ら"}, {0x308E, 0x3093, "わ"}, {0, 0, nullptr},
    }};
    for (const Row& row : rows)
        if (row.head != nullptr && u >= row.first && u <= row.last)
            return row.head;
    return nullptr;
}

} // namespace

std::string trimSpace(std::string_view text)
{
    size_t begin = 0;
    size_t i = 0;
    // Skip leading whitespace characters.
    while (i < text.size()) {
        size_t next = i;
        if (!isWhitespace(decodeUtf8(text, next)))
            break;
        i = next;
    }
    begin = i;
    // The end is after the last character that is not whitespace.
    size_t end = begin;
    while (i < text.size()) {
        size_t next = i;
        const bool blank = isWhitespace(decodeUtf8(text, next));
        i = next;
        if (!blank)
            end = i;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string trimArticle(std::string_view text)
{
    std::string trimmed = trimSpace(text);
    for (const std::string_view article : {std::string_view("the "), std::string_view("a "), std::string_view("an ")}) {
        if (startsWithIgnoringCase(trimmed, article)) {
            std::string rest = trimmed.substr(article.size());
            return rest.empty() ? trimmed : rest;
        }
    }
    return trimmed;
}

std::string stringByReplacingCharactersInSet(std::string_view text, const platformtext::CharacterSet& set,
                                             std::string_view replacement)
{
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char32_t c = decodeUtf8(text, i);
        if (c < 0x10000) {
            if (set.characterIsMember(static_cast<char16_t>(c)))
                result.append(replacement);
            else
                appendUtf8(result, c);
            continue;
        }
        // Outside the Basic Multilingual Plane: two surrogate units, each tested on its own.
        const auto high = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        const auto low = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        const bool replaceHigh = set.characterIsMember(high);
        const bool replaceLow = set.characterIsMember(low);
        if (!replaceHigh && !replaceLow) {
            appendUtf8(result, c);
            continue;
        }
        if (replaceHigh)
            result.append(replacement);
        else
            appendUtf8(result, 0xFFFD);
        if (replaceLow)
            result.append(replacement);
        else
            appendUtf8(result, 0xFFFD);
    }
    return result;
}

std::string getJapaneseLine(std::string_view text)
{
    if (text.empty())
        return {};
    const std::string folded =
        platformtext::fullwidthToHalfwidthThenKatakanaToHiragana(platformtext::uppercaseString(text));
    if (folded.empty())
        return {};
    size_t i = 0;
    const char32_t first = decodeUtf8(folded, i);
    if (first < 0x10000)
        if (const char* head = kanaRowHead(static_cast<char16_t>(first)))
            return head;
    // A character outside the Basic Multilingual Plane is returned whole: half of it is no UTF-8 text.
    std::string result;
    appendUtf8(result, first);
    return result;
}

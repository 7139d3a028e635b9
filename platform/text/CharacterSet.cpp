/*
 * Builds tables of 65536 bits, one for each UTF-16 unit, from ICU's character data or from a text.
 * The ready-made sets are computed on first use and then handed out as copies sharing one table. A
 * union makes a new table and leaves both operands alone.
 */
#include "platform/text/CharacterSet.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace platformtext
{

namespace
{

using Units = std::bitset<65536>;

// Surrogates have a general category of their own (Cs), so the ready-made sets hold none: U+1F600
// is a symbol, yet its units D83D and DE00 are not members.
template <class Test> std::shared_ptr<const Units> unitsWhere(Test test)
{
    auto bits = std::make_shared<Units>();
    for (UChar32 c = 0; c < 0x10000; ++c)
        if (test(c))
            bits->set(static_cast<size_t>(c));
    return bits;
}

// ICU's macro yields one bit for the character's category, so a single AND tests several
// categories.
bool inCategories(UChar32 c, uint32_t mask)
{
    return (U_GET_GC_MASK(c) & mask) != 0;
}

} // namespace

CharacterSet::CharacterSet() : units(std::make_shared<const Units>()) {}

CharacterSet::CharacterSet(std::shared_ptr<const Units> bits) : units(std::move(bits)) {}

CharacterSet CharacterSet::whitespaceCharacterSet()
{
    static const CharacterSet set(
        unitsWhere([](UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }));
    return set;
}

CharacterSet CharacterSet::punctuationCharacterSet()
{
    static const CharacterSet set(unitsWhere([](UChar32 c) { return inCategories(c, U_GC_P_MASK); }));
    return set;
}

CharacterSet CharacterSet::symbolCharacterSet()
{
    static const CharacterSet set(unitsWhere([](UChar32 c) { return inCategories(c, U_GC_S_MASK); }));
    return set;
}

CharacterSet CharacterSet::characterSetWithCharactersInString(std::string_view utf8)
{
    auto bits = std::make_shared<Units>();
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // length() counts units, so a character above U+FFFF sets two bits.
    for (int32_t i = 0; i < text.length(); ++i)
        bits->set(text.charAt(i));
    return CharacterSet(std::move(bits));
}

CharacterSet CharacterSet::unionWith(const CharacterSet& other) const
{
    return CharacterSet(std::make_shared<const Units>(*units | *other.units));
}

} // namespace platformtext

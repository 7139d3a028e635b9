#pragma once
// A set of UTF-16 code units, as the platform's character sets test them: membership is asked per unit, so a
// character outside the Basic Multilingual Plane is two units, each tested on its own.
#include <bitset>
#include <memory>
#include <string_view>

namespace platformtext
{

class CharacterSet
{
public:
    /// The empty set.
    CharacterSet();

    /// Blanks and tab: Unicode space separators (Zs) and U+0009; no line breaks.
    static CharacterSet whitespaceCharacterSet();
    /// Unicode punctuation (general categories Pc, Pd, Ps, Pe, Pi, Pf, Po).
    static CharacterSet punctuationCharacterSet();
    /// Unicode symbols (general categories Sm, Sc, Sk, So).
    static CharacterSet symbolCharacterSet();
    /// The UTF-16 units of a UTF-8 text.
    static CharacterSet characterSetWithCharactersInString(std::string_view utf8);

    /// This set with every unit of other added.
    CharacterSet unionWith(const CharacterSet& other) const;
    bool characterIsMember(char16_t unit) const { return (*units)[unit]; }

private:
    explicit CharacterSet(std::shared_ptr<const std::bitset<65536>> bits);

    // Immutable once made, so copies share it and any thread may read it.
    std::shared_ptr<const std::bitset<65536>> units;
};

} // namespace platformtext

/*
 * Decides which index head a record's key belongs to. The constructor fixes the heads and maps
 * each one's collation key to its position; sectionOfKey then cleans a key, reduces it to a head
 * and looks that up. A head that is not in the map leads to the last section.
 */
#include "app/browser/VRLListSections.h"

#include "app/library/StringArticle.h"

#include "platform/foundation/Bundle.h"
#include "platform/text/CharacterSet.h"
#include "platform/text/StringCompare.h"
#include "platform/text/StringTransform.h"

namespace
{

const std::vector<std::string>& kanaHeads()
{
    static const std::vector<std::string> heads = {"あ", "か", "さ", "た", "な", "は", "ま", "や", "ら", "わ"};
    return heads;
}

} // namespace

VRLListSections::VRLListSections() : VRLListSections(preferredLanguageIsJapanese()) {}

VRLListSections::VRLListSections(bool withKana)
{
    // The kana heads come first: with them "A" is index 10 and "#" is 36, without them 0 and 26.
    if (withKana)
        titles = kanaHeads();
    for (char c = 'A'; c <= 'Z'; ++c)
        titles.emplace_back(1, c);
    // Has to stay last, because sectionOfKey falls back to the last index and the loop below
    // leaves that one out of the map.
    titles.emplace_back("#");
    // Equal collation keys are exactly the heads the localized standard comparison finds the same, so a head is
    // found by one key instead of comparing it with every head in turn.
    for (size_t i = 0; i + 1 < titles.size(); ++i)
        headBySortKey.emplace(platformtext::localizedStandardSortKey(titles[i]), i);
}

bool VRLListSections::preferredLanguageIsJapanese()
{
    // Tests only the start of the name, so both "ja" and "ja-JP" count.
    return platform::Bundle::mainBundle().preferredLocalization().rfind("ja", 0) == 0;
}

size_t VRLListSections::sectionOfKey(const std::string& key) const
{
    static const platformtext::CharacterSet punctuation = platformtext::CharacterSet::punctuationCharacterSet();
    static const platformtext::CharacterSet symbols = platformtext::CharacterSet::symbolCharacterSet();
    // Removed before the head is taken, so "(Abc" is filed by its "A" and not by the bracket.
    std::string cleaned = stringByReplacingCharactersInSet(key, punctuation, "");
    cleaned = stringByReplacingCharactersInSet(cleaned, symbols, "");
    cleaned = platformtext::fullwidthToHalfwidthThenKatakanaToHiragana(cleaned);
    const std::string head = getJapaneseLine(cleaned);
    const size_t last = titles.size() - 1;
    if (head.empty())
        return last;
    const auto found = headBySortKey.find(platformtext::localizedStandardSortKey(head));
    return found != headBySortKey.end() ? found->second : last;
}

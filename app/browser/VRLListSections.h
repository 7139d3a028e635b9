#pragma once
// The alphabetical sections of every list screen of both browsers: the index heads (the ten kana rows when
// Japanese is the user's first language, "A" to "Z", and "#"), the head a record's key files it under, and the
// sections of a list with the empty ones dropped, so the index bar shows only heads that have records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

class VRLListSections
{
public:
    /// The heads for the user's first preferred language.
    VRLListSections();
    /// The heads with or without the kana rows.
    explicit VRLListSections(bool kanaHeads);

    /// True when the user's first preferred language is Japanese.
    static bool preferredLanguageIsJapanese();

    /// Every head a record can be filed under (`sectionTitles`), fixed at creation; the last is "#".
    const std::vector<std::string>& sectionTitles() const { return titles; }

    /// The index into sectionTitles of a key: punctuation and symbols removed, full-width forms made half-width
    /// and katakana hiragana, then the first character's head (a kana row, a capital letter); "#" for anything
    /// else, including a key with nothing left.
    size_t sectionOfKey(const std::string& key) const;

    /// One list in sections: `sectionIndexTitles` and the records of each non-empty section, parallel.
    template <typename Record> struct Sections {
        std::vector<std::string> sectionIndexTitles;
        std::vector<std::vector<Record>> data;
        int64_t count = 0;

        /// The record at (section, row); null when either is out of range.
        const Record* at(size_t section, size_t row) const
        {
            return section < data.size() && row < data[section].size() ? &data[section][row] : nullptr;
        }
    };

    /// Files each record (in the order given) under the head of keyOf(record), sorts every section with
    /// `less` when one is given (stable, so equal records keep the source order), and drops empty sections.
    template <typename Record, typename KeyOf, typename Less>
    Sections<Record> build(const std::vector<Record>& records, KeyOf keyOf, Less less) const
    {
        std::vector<std::vector<Record>> buckets(titles.size());
        Sections<Record> result;
        for (const Record& record : records) {
            buckets[sectionOfKey(keyOf(record))].push_back(record);
            ++result.count;
        }
        for (size_t i = 0; i < buckets.size(); ++i) {
            if (buckets[i].empty())
                continue;
            if constexpr (!std::is_same_v<Less, std::nullptr_t>)
                std::stable_sort(buckets[i].begin(), buckets[i].end(), less);
            result.sectionIndexTitles.push_back(titles[i]);
            result.data.push_back(std::move(buckets[i]));
        }
        return result;
    }

private:
    std::vector<std::string> titles;
    std::map<std::string, size_t> headBySortKey; // heads equal under the localized standard comparison
};

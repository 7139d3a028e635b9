#pragma once
// How every search provider of both libraries matches and orders: the query and each tested field are
// upper-cased (full Unicode case mapping, so "straße" finds "STRASSE" and a full-width "ａ" finds "Ａ") and a
// field matches when it holds the upper-cased query as a literal substring. Nothing else is folded: widths,
// kana and accents must agree. An empty field never matches; an empty query matches nothing. Results are
// ordered by the file-browser order of their keys with one leading article dropped.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class VRLSearchMatcher
{
public:
    /// Upper-cases the query once; nil and "" make an empty matcher.
    explicit VRLSearchMatcher(const std::optional<std::string>& query);

    /// True when the query was nil or empty: nothing matches.
    bool isEmpty() const { return upperQuery.empty(); }
    const std::string& upperCasedQuery() const { return upperQuery; }
    /// The upper-cased field holds the upper-cased query.
    bool matches(std::string_view field) const;

    /// The grouping text "(title)by(artist)" of an album title and an artist. The texts are joined as data, so
    /// a title holding "%@" or "%n" stays as it is.
    static std::string albumKey(std::string_view title, std::string_view artist);

    /// The sort key of a name: its localized-standard key without a leading article.
    static std::string articleFreeSortKey(std::string_view name);

    /// Sorts the records stably by keys (one per record, in the same order; texts compare in byte order, pairs by their
    /// first then their second text); the records that compare equal keep the order they were found in.
    template <typename Record, typename Key>
    static void sortByKeys(std::vector<Record>& records, const std::vector<Key>& keys)
    {
        std::vector<size_t> order(records.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
        std::vector<Record> sorted;
        sorted.reserve(records.size());
        for (size_t i : order)
            sorted.push_back(std::move(records[i]));
        records = std::move(sorted);
    }

private:
    std::string upperQuery;
};

/*
 * Reduces a query to one upper-cased text at construction, tests fields against it, and builds the
 * keys that group and order the matches.
 */
#include "app/browser/VRLSearchMatcher.h"

#include "app/library/StringArticle.h"

#include "platform/text/StringCompare.h"
#include "platform/text/StringTransform.h"

VRLSearchMatcher::VRLSearchMatcher(const std::optional<std::string>& query)
{
    if (query.has_value() && !query->empty())
        upperQuery = platformtext::uppercaseString(*query);
}

bool VRLSearchMatcher::matches(std::string_view field) const
{
    // Searching for an empty text succeeds at position 0, so without this test an empty query
    // would match every field.
    if (upperQuery.empty() || field.empty())
        return false;
    return platformtext::uppercaseString(field).find(upperQuery) != std::string::npos;
}

std::string VRLSearchMatcher::albumKey(std::string_view title, std::string_view artist)
{
    std::string key;
    // The 6 extra bytes are the fixed characters: one for "(", four for ")by(" and one for ")".
    key.reserve(title.size() + artist.size() + 6);
    key += '(';
    key += title;
    key += ")by(";
    key += artist;
    key += ')';
    return key;
}

std::string VRLSearchMatcher::articleFreeSortKey(std::string_view name)
{
    return platformtext::localizedStandardSortKey(trimArticle(name));
}

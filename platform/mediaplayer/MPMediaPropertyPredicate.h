#pragma once
// A filter of a media query: the items whose property equals a value.
#include "platform/mediaplayer/MediaPlayerTypes.h"

#include <string>

class MPMediaItem;

enum MPMediaPredicateComparison : int { MPMediaPredicateComparisonEqualTo = 0 };

class MPMediaPropertyPredicate
{
public:
    /// Items whose `property` equals `value`. Numbers compare by value whatever their kind (a flag counts as 0
    /// or 1), texts exactly; an absent property equals nothing.
    static MPMediaPropertyPredicate predicateWithValue(MPMediaPropertyValue value, std::string property);

    const MPMediaPropertyValue& value() const { return propertyValue; }
    const std::string& property() const { return propertyName; }
    MPMediaPredicateComparison comparisonType() const { return MPMediaPredicateComparisonEqualTo; }

    bool evaluate(const MPMediaItem& item) const;

private:
    MPMediaPropertyPredicate(MPMediaPropertyValue value, std::string property);

    MPMediaPropertyValue propertyValue;
    std::string propertyName;
};

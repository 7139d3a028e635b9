/*
 * Builds album predicates as lambdas that capture the wanted value by copy, so a query outlives
 * the argument it was made from.
 */
#include "app/library/AlbumQuery.h"

#include "platform/text/StringCompare.h"

namespace
{

// An absent text equals no text.
bool textEquals(const OptionalText& text, const std::string& wanted)
{
    // The has_value() test must come first, since dereferencing an empty optional is undefined.
    return text.has_value() && platformtext::isCanonicallyEqual(*text, wanted);
}

} // namespace

AlbumQuery AlbumQuery::initWithAlbumIdentifier(uint64_t albumIdentifier)
{
    return AlbumQuery(
        [albumIdentifier](const AlbumProperty& album) { return album.albumIdentifier() == albumIdentifier; });
}

AlbumQuery AlbumQuery::initWithAlbumArtist(const std::string& albumArtist)
{
    return AlbumQuery(
        [albumArtist](const AlbumProperty& album) { return textEquals(album.albumArtist(), albumArtist); });
}

AlbumQuery AlbumQuery::initWithCompilation(bool compilation)
{
    // Passing false is a filter too: it selects the albums not flagged.
    return AlbumQuery([compilation](const AlbumProperty& album) { return album.compilation() == compilation; });
}

AlbumQuery AlbumQuery::initWithFormat(const std::string& format)
{
    return AlbumQuery([format](const AlbumProperty& album) { return textEquals(album.format(), format); });
}

AlbumQuery AlbumQuery::initWithSampleRate(uint64_t sampleRate)
{
    // The match is exact, and 0 finds records whose rate was never set.
    return AlbumQuery([sampleRate](const AlbumProperty& album) { return album.sampleRate() == sampleRate; });
}

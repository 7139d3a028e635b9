#include "app/library/SongQuery.h"

#include "platform/text/StringCompare.h"

SongQuery SongQuery::initWithIdentifier(uint64_t identifier)
{
    return SongQuery([identifier](const SongProperty& song) { return song.identifier() == identifier; });
}

SongQuery SongQuery::initWithFilePath(const std::string& filePath)
{
    return SongQuery([filePath](const SongProperty& song) {
        const OptionalText& path = song.filePath();
        return path.has_value() && platformtext::isCanonicallyEqual(*path, filePath);
    });
}

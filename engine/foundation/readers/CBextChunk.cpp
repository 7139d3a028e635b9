/*
 * Holds one broadcast-extension record as plain fixed-width fields and hands out some of its text
 * fields as strings. The owner fills the public fields directly, and the getters all go through
 * one helper that copies with the field's full width as the limit.
 */
#include "engine/foundation/readers/CBextChunk.h"

#include "engine/foundation/util/TextHelpers.h"

#include <cstring>

namespace
{

size_t copyField(char* buffer, size_t size, const char* field, size_t fieldSize)
{
    // No room, not even for a terminator: nothing is written and the length is 0.
    if (buffer == nullptr || size == 0)
        return 0;
    return copyFixedString(buffer, size, field, fieldSize, 1, 1, 0);
}

} // namespace

CBextChunk::CBextChunk()
{
    reset();
}

CBextChunk::~CBextChunk() = default;

void CBextChunk::reset()
{
    std::memcpy(id, "bext", 4);
    // 602 + 256 = 858, the size of a chunk with a full coding history.
    size = kFixedSize + kCodingHistorySize;
    std::memset(description, 0, sizeof description);
    std::memset(originator, 0, sizeof originator);
    std::memset(originatorReference, 0, sizeof originatorReference);
    std::memset(originationDate, 0, sizeof originationDate);
    std::memset(originationTime, 0, sizeof originationTime);
    timeReferenceLow = 0;
    timeReferenceHigh = 0;
    version = 0;
    std::memset(umid, 0, sizeof umid);
    std::memset(reserved, 0, sizeof reserved);
    std::memset(codingHistory, 0, sizeof codingHistory);
}

size_t CBextChunk::getDescription(char* buffer, size_t bufferSize) const
{
    // A stored field may fill its whole width with no terminator, so the array size is passed as
    // the limit.
    return copyField(buffer, bufferSize, description, sizeof description);
}

size_t CBextChunk::getOriginator(char* buffer, size_t bufferSize) const
{
    return copyField(buffer, bufferSize, originator, sizeof originator);
}

size_t CBextChunk::getOriginationDate(char* buffer, size_t bufferSize) const
{
    return copyField(buffer, bufferSize, originationDate, sizeof originationDate);
}

size_t CBextChunk::getOriginationTime(char* buffer, size_t bufferSize) const
{
    return copyField(buffer, bufferSize, originationTime, sizeof originationTime);
}

size_t CBextChunk::getCodingHistory(char* buffer, size_t bufferSize) const
{
    return copyField(buffer, bufferSize, codingHistory, sizeof codingHistory);
}

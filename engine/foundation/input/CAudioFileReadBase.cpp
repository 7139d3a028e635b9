#include "input/CAudioFileReadBase.h"

#include "util/PathHelpers.h"

#include <cstring>

CAudioFileReadBase::CAudioFileReadBase() = default;
CAudioFileReadBase::~CAudioFileReadBase() = default;

int64_t CAudioFileReadBase::getFileId()
{
    return 0;
}

int64_t CAudioFileReadBase::getAbsolutePosition()
{
    return getPlayRangeStart() + getPosition();
}

int64_t CAudioFileReadBase::getArtworkSize()
{
    return 0;
}

int64_t CAudioFileReadBase::readArtwork(void* buffer, int64_t size)
{
    if (buffer != nullptr && size > 0)
        std::memset(buffer, 0, static_cast<size_t>(size));
    return 0;
}

bool CAudioFileReadBase::isOnOpticalDisc()
{
    return isOpticalDiscVolume(getPath().c_str());
}

bool CAudioFileReadBase::reopen()
{
    if (getPath().empty())
        return false;
    const std::wstring pathCopy = getPath();
    const int64_t start = getPlayRangeStart();
    const int64_t end = start + getFrameCount();
    close();
    // A failed open leaves the reader closed: report it rather than setting a range on nothing.
    if (open(pathCopy) != kOpenOk)
        return false;
    return setPlayRange(start, end);
}

int64_t CAudioFileReadBase::getReserved()
{
    return 0;
}

int64_t CAudioFileReadBase::getPlayRangeEnd()
{
    return getPlayRangeStart() + getFrameCount();
}

void CAudioFileReadBase::setDefaultDateTime()
{
    std::string date;
    std::string time;
    getFileDateTime(date, time);
    metadataTag.setFieldFromText(kMetaDate, date.c_str(), true);
    metadataTag.setFieldFromText(kMetaTime, time.c_str(), true);
}

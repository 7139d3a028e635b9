/*
 * Separates asking for a seek from performing it, so the asking thread does not wait for the file.
 * seek records the frame under requestMutex and reports it at once; the next StreamRead, holding
 * streamLock, passes it to seekStream before the read and publishes the stream's own position
 * afterwards. The remaining methods are defaults and helpers built on the play range and the
 * stored path.
 */
#include "engine/foundation/input/CAudioFileReadBase.h"

#include "engine/foundation/util/PathHelpers.h"

#include <algorithm>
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

int64_t CAudioFileReadBase::getPosition()
{
    return reportedPosition.load(std::memory_order_acquire);
}

bool CAudioFileReadBase::isEndOfData()
{
    return reportedEndOfData.load(std::memory_order_acquire);
}

int64_t CAudioFileReadBase::seekTarget(int64_t frame)
{
    // In a range of 500 frames, 700 becomes 500 and -3 becomes 0. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp requires.
    return std::clamp<int64_t>(frame, 0, std::max<int64_t>(getFrameCount(), 0));
}

int64_t CAudioFileReadBase::seek(int64_t frame)
{
    const int64_t target = seekTarget(frame);
    const std::lock_guard<std::mutex> hold(requestMutex);
    requestedFrame = target;
    seekRequested = true;
    reportedPosition.store(target, std::memory_order_release);
    reportedEndOfData.store(false, std::memory_order_release);
    return target;
}

bool CAudioFileReadBase::isStreamEndOfData()
{
    return false;
}

void CAudioFileReadBase::applySeekRequest()
{
    int64_t frame = 0;
    {
        // The request is taken and cleared under the mutex, but seekStream runs after its release.
        // A seek arriving meanwhile sets the flag again and waits for the next read.
        const std::lock_guard<std::mutex> hold(requestMutex);
        if (!seekRequested)
            return;
        frame = requestedFrame;
        seekRequested = false;
    }
    seekStream(frame);
}

void CAudioFileReadBase::publish(bool dropRequest)
{
    const int64_t position = getStreamPosition();
    const bool ended = isStreamEndOfData();
    const std::lock_guard<std::mutex> hold(requestMutex);
    if (seekRequested && !dropRequest)
        return; // the frame of the newer seek stays the position reported
    seekRequested = false;
    reportedPosition.store(position, std::memory_order_release);
    reportedEndOfData.store(ended, std::memory_order_release);
}

void CAudioFileReadBase::publishStream()
{
    publish(true);
}

CAudioFileReadBase::StreamRead::StreamRead(CAudioFileReadBase& r) : reader(r), guard(r.streamLock)
{
    reader.applySeekRequest();
}

CAudioFileReadBase::StreamRead::~StreamRead()
{
    // The body runs before the guard member is destroyed, so the stream lock is still held while
    // publishing.
    reader.publish(false);
}

bool CAudioFileReadBase::reopen()
{
    const CScopedCriticalSection guard(streamLock);
    if (getPath().empty())
        return false;
    // getPath refers to the member that closing the binary file clears, so the text is copied
    // first.
    const std::wstring pathCopy = getPath();
    const int64_t start = getPlayRangeStart();
    // Taken before close, while the format is known: a range starting at 1000 with 500 frames is
    // restored as 1000 to 1500.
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

/*
 * Supplies the default behaviour of a transport without track changes, continuous play or a
 * dynamic control: requests for these are ignored and answered with a fixed value or the current
 * position. The state queries work from the atomic state word and the derived player's position,
 * so they keep no data of their own. A player overrides what it supports.
 */
#include "engine/player/transport/CAudioFileTransport.h"

#include "engine/foundation/input/CMarker.h"

double CAudioFileTransport::locate(double seconds)
{
    (void)seconds;
    return getPosition();
}

double CAudioFileTransport::setPositionPercent(double percent)
{
    (void)percent;
    return getPositionPercent();
}

bool CAudioFileTransport::setContinuousPlay(bool on)
{
    (void)on;
    return false;
}

int CAudioFileTransport::setCurrentTrack(int track)
{
    (void)track;
    return 0;
}

int CAudioFileTransport::getCurrentTrack()
{
    return 0;
}

bool CAudioFileTransport::isActive()
{
    // A single load serves both comparisons, so a concurrent state change cannot mix two values.
    const int32_t s = getState();
    return s != kStopped && s != 2;
}

bool CAudioFileTransport::isStoppedAtStart()
{
    return getState() == kStopped && getPosition() <= 0.0;
}

bool CAudioFileTransport::isAuditioningForward()
{
    // A requested (100) or ending (102) audition gives false here, although isActive reports true
    // for both.
    return getState() == kAuditionForward;
}

bool CAudioFileTransport::isChannelOverloaded(int channel)
{
    (void)channel;
    return false;
}

bool CAudioFileTransport::isContinuousPlay()
{
    return false;
}

bool CAudioFileTransport::isContinuousEndReached()
{
    return false;
}

bool CAudioFileTransport::isContinuousRewindAtStart()
{
    return false;
}

bool CAudioFileTransport::isOutputMuted()
{
    return true;
}

bool CAudioFileTransport::locateTrack(int track)
{
    (void)track;
    return false;
}

bool CAudioFileTransport::nextTrack()
{
    return false;
}

bool CAudioFileTransport::previousTrack()
{
    return false;
}

int CAudioFileTransport::getCurrentMarkerIndex()
{
    CMarker* marker = getMarker();
    if (marker == nullptr)
        return 0;
    return marker->getIndexAt(getPosition());
}

CDynamicControl* CAudioFileTransport::getDynamicControl()
{
    return nullptr;
}

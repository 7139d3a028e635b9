/*
 * Passes play, stop and seek requests to the render thread as entries of a ring. Pushes go through
 * append, which writes the entry before it publishes the write index; the consumer peeks at the
 * next entry and pops it to make it the current status. Between resets and compactions both
 * indices only count up and are reduced modulo the ring size on access. A seek is a stopped entry
 * that carries a position.
 */
#include "engine/player/transport/CPlayerStatusPool.h"

#include <bit>

CPlayerStatusPool::CPlayerStatusPool() : entries(new PlayerStatus[kSize])
{
    entries[0] = PlayerStatus{0, kNoPosition};
}

CPlayerStatusPool::~CPlayerStatusPool() = default;

int64_t CPlayerStatusPool::encodePosition(double seconds)
{
    // The sign bit of the double becomes the sign of the integer: 1.5 gives a positive value and
    // passes isPosition, -0.5 gives a negative one and does not.
    return std::bit_cast<int64_t>(seconds);
}

double CPlayerStatusPool::decodePosition(int64_t value)
{
    return std::bit_cast<double>(value);
}

void CPlayerStatusPool::reset(bool playing)
{
    entries[0] = playing ? PlayerStatus{1, 0} : PlayerStatus{0, kNoPosition};
    readIndex.store(0, std::memory_order_release);
    writeIndex.store(0, std::memory_order_release);
}

uint64_t CPlayerStatusPool::getCount() const
{
    const uint64_t r = readIndex.load(std::memory_order_acquire);
    const uint64_t w = writeIndex.load(std::memory_order_acquire);
    return (w - r) % kSize;
}

const PlayerStatus& CPlayerStatusPool::newest() const
{
    return entryAt(writeIndex.load(std::memory_order_relaxed));
}

bool CPlayerStatusPool::append(int32_t status, int64_t position)
{
    const uint64_t w = writeIndex.load(std::memory_order_relaxed);
    const uint64_t r = readIndex.load(std::memory_order_acquire);
    // One slot is kept for the current status: with read index 0 and write index 127, entry 128
    // would land on slot 0 and overwrite it.
    if (w - r >= kMaxPending)
        return false;
    entryAt(w + 1) = PlayerStatus{status, position};
    writeIndex.store(w + 1, std::memory_order_release);
    return true;
}

bool CPlayerStatusPool::pushPlay(int64_t value)
{
    if (newest().status == 1)
        return true;
    return append(1, value);
}

bool CPlayerStatusPool::pushStop()
{
    if (newest().status == 0)
        return true;
    return append(0, kNoPosition);
}

bool CPlayerStatusPool::pushSeek(int64_t value)
{
    // Read before the append, which makes the seek, a stopped entry, the newest one.
    const bool wasPlaying = newest().status == 1;
    if (!append(0, value))
        return false;
    return !wasPlaying || append(1, kNoPosition);
}

bool CPlayerStatusPool::findLatestSeek(int64_t& value) const
{
    value = 0;
    const uint64_t r = readIndex.load(std::memory_order_acquire);
    for (uint64_t i = writeIndex.load(std::memory_order_relaxed); i != r; --i) {
        const PlayerStatus& e = entryAt(i);
        if (e.status == 0 && isPosition(e.position)) {
            value = e.position;
            return true;
        }
    }
    return false;
}

void CPlayerStatusPool::compact()
{
    const uint64_t r = readIndex.load(std::memory_order_relaxed);
    const uint64_t w = writeIndex.load(std::memory_order_relaxed);
    if (w == r)
        return;
    // Taken by value, because the entries rewritten below may overwrite its slot.
    const PlayerStatus current = entryAt(r);
    int64_t seek = kNoPosition;
    bool stopAfterSeek = false; // a plain stop after the latest seek (or any stop when there is no seek)
    bool playAfter = false;     // a play request after the last stop or seek
    bool anyStopOrSeek = false;
    // Pending seek 10 s, play, seek 20 s, play leaves seek at 20 s, stopAfterSeek false and
    // playAfter true, so two entries remain: the seek to 20 s and a play.
    for (uint64_t i = r + 1; i != w + 1; ++i) {
        const PlayerStatus& e = entryAt(i);
        if (e.status == 0) {
            anyStopOrSeek = true;
            playAfter = false;
            if (isPosition(e.position)) {
                seek = e.position;
                stopAfterSeek = false;
            } else {
                stopAfterSeek = true;
            }
        } else if (e.status == 1) {
            playAfter = true;
        }
    }
    entries[0] = current;
    readIndex.store(0, std::memory_order_relaxed);
    writeIndex.store(0, std::memory_order_release);
    if (isPosition(seek))
        append(0, seek);
    if (stopAfterSeek)
        append(0, kNoPosition);
    // A play is redundant when the current status is already playing and no pending stop or seek
    // interrupts it.
    if (playAfter && (anyStopOrSeek || current.status != 1))
        append(1, kNoPosition);
}

bool CPlayerStatusPool::pop()
{
    const uint64_t r = readIndex.load(std::memory_order_relaxed);
    const uint64_t w = writeIndex.load(std::memory_order_acquire);
    if (w == r)
        return false;
    // Gives the former current slot back to the producer, whose append loads this index with
    // acquire before reusing a slot.
    readIndex.store(r + 1, std::memory_order_release);
    return true;
}

void CPlayerStatusPool::peek(PlayerStatus& entry) const
{
    entry = entryAt(readIndex.load(std::memory_order_relaxed));
}

void CPlayerStatusPool::peekNext(PlayerStatus& entry) const
{
    const uint64_t r = readIndex.load(std::memory_order_relaxed);
    const uint64_t w = writeIndex.load(std::memory_order_acquire);
    entry = entryAt(w == r ? r : r + 1);
}

bool CPlayerStatusPoolMV::hasPendingSeek() const
{
    const uint64_t r = readIndex.load(std::memory_order_relaxed);
    const uint64_t w = writeIndex.load(std::memory_order_acquire);
    if (w == r)
        return false;
    // Stops before r + 1, the request about to be handled: with read index 4 and write index 6
    // only entry 6 is examined. An empty ring must return earlier, since a countdown from r would
    // miss r + 1.
    for (uint64_t i = w; i != r + 1; --i) {
        const PlayerStatus& e = entryAt(i);
        if (e.status == 0 && isPosition(e.position))
            return true;
    }
    return false;
}

#pragma once
// A fixed ring of 128 transport requests from the control side to the render thread, without locks.
//
// The entry at readIndex is the current status (the request carried out last); the entries after it up to
// writeIndex are pending. One producer and one consumer: the producer (control side) pushes and may look at
// pending entries (findLatestSeek); the consumer (render thread) peeks, pops and scans (hasPendingSeek). Each
// index is stored with release ordering after the entries it covers and loaded with acquire ordering. reset
// and compact rewrite both indices: the caller excludes the consumer while they run.
#include <atomic>
#include <cstdint>
#include <memory>

struct PlayerStatus {
    int32_t status = 0;    // 1 playing, 0 stopped
    int64_t position = -1; // bit pattern of a double in seconds; a clear sign bit marks a position
};

class CPlayerStatusPool
{
public:
    static constexpr uint64_t kSize = 128;
    static constexpr uint64_t kMaxPending = kSize - 1;
    /// The all-ones pattern: no position.
    static constexpr int64_t kNoPosition = -1;

    CPlayerStatusPool();
    virtual ~CPlayerStatusPool();
    CPlayerStatusPool(const CPlayerStatusPool&) = delete;
    CPlayerStatusPool& operator=(const CPlayerStatusPool&) = delete;

    /// Drops every pending request; the current status becomes {1, 0} or {0, no position}. Consumer excluded.
    void reset(bool playing);
    /// Pending requests.
    uint64_t getCount() const;
    /// Free slots for requests (kMaxPending - getCount()).
    uint64_t getFreeCount() const { return kMaxPending - getCount(); }

    // Producer side. A push returns false when the ring is full (nothing is queued then).
    /// Nothing is queued (true) when the newest entry is already a play request.
    bool pushPlay(int64_t value);
    /// Nothing is queued (true) when the newest entry is already a stop.
    bool pushStop();
    /// Queues {0, value}; when the newest entry was a play request, also {1, no position} so that playing
    /// resumes after the seek (false when only the first fitted).
    bool pushSeek(int64_t value);
    /// The newest entry (the current status when nothing is pending).
    void peekNewest(PlayerStatus& entry) const { entry = newest(); }
    /// The newest pending seek's position (walking back from the newest entry, the current one excluded).
    bool findLatestSeek(int64_t& value) const;
    /// Replaces the pending requests by their net effect (at most three): the latest seek, a plain stop when
    /// one follows that seek (or any stop without a seek), then a play request when one follows the last stop
    /// or seek. Earlier seeks, which the render thread would drop unseen, and intermediate plays go. Used when
    /// the ring is full, so that a request waits for room instead of being lost. Consumer excluded.
    void compact();

    // Consumer side.
    /// Makes the oldest pending request current; false when none is pending.
    bool pop();
    void peek(PlayerStatus& entry) const;
    /// The oldest pending request, or the current status when none is pending.
    void peekNext(PlayerStatus& entry) const;

    /// The encoding of a position in seconds (negative positions have the sign bit set: no position).
    static int64_t encodePosition(double seconds);
    static double decodePosition(int64_t value);
    static bool isPosition(int64_t value) { return value >= 0; }

protected:
    const PlayerStatus& entryAt(uint64_t index) const { return entries[index % kSize]; }
    PlayerStatus& entryAt(uint64_t index) { return entries[index % kSize]; }
    bool append(int32_t status, int64_t position);
    /// The newest entry (the current one when nothing is pending); producer side.
    const PlayerStatus& newest() const;

    std::unique_ptr<PlayerStatus[]> entries;
    std::atomic<uint64_t> writeIndex{0};
    std::atomic<uint64_t> readIndex{0};
};

/// The pool of the DSD-output player: also tells whether a seek waits behind the request about to be handled.
class CPlayerStatusPoolMV : public CPlayerStatusPool
{
public:
    CPlayerStatusPoolMV() = default;
    ~CPlayerStatusPoolMV() override = default;

    /// Consumer side: a seek is pending after the oldest pending request.
    bool hasPendingSeek() const;
};

#pragma once
// The read and write positions of a single-producer, single-consumer ring of planes, without locks, shared by
// the PCM and DSD rings. Positions are counted in the planes' own elements (samples or bytes); data moves in
// steps of `step` positions (1, or 4 for 32-bit units in a byte ring).
//
// The size must be a power of two; the ring holds at most size - 2 x step positions. The producer alone moves
// the write position (produce), the consumer alone moves the read position (consume, flush); each publishes its
// position with release ordering after the data is copied, and loads the other's with acquire ordering. init
// and reset are for use while neither side runs. The two positions live on separate cache lines, so that the
// producer's and the consumer's stores do not contend for one line.
//
// flush drops what the producer has published up to the moment it runs; data published after it survives. An
// owner that wants the ring empty from a given point on (after a relocation, say) pauses the producer around the
// flush, as the players do under their input lock.
#include <algorithm>
#include <atomic>
#include <cstdint>

class CRingIndex
{
public:
    static bool isPowerOfTwo(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

    /// Sets the ring size; a size that is not a power of two leaves a zero mask, under which the ring never
    /// holds anything.
    void init(uint64_t size) { mask = isPowerOfTwo(size) ? size - 1 : 0; }
    bool isValid() const { return mask != 0; }

    /// Empties the ring.
    void reset(uint64_t step)
    {
        readIndex.store(0, std::memory_order_relaxed);
        writeIndex.store(step, std::memory_order_release);
    }
    /// Consumer side: drops all data published so far (see the note above on a running producer).
    void flush(uint64_t step)
    {
        const uint64_t w = writeIndex.load(std::memory_order_acquire);
        readIndex.store((w - step) & mask, std::memory_order_release);
    }
    /// Readable steps.
    uint64_t readable(uint64_t step) const
    {
        const uint64_t r = readIndex.load(std::memory_order_acquire);
        const uint64_t w = writeIndex.load(std::memory_order_acquire);
        return ((w - step - r) & mask) / step;
    }
    /// Free steps.
    uint64_t writable(uint64_t step) const
    {
        const uint64_t w = writeIndex.load(std::memory_order_acquire);
        const uint64_t r = readIndex.load(std::memory_order_acquire);
        return ((r - step - w) & mask) / step;
    }

    /// Producer side: moves up to count steps in while there is room and returns the count moved. For each
    /// stretch, copy(done, at, first, rest) copies the steps from `done` on: `first` positions to `at`, then
    /// `rest` positions to the start of the planes (the part past their end).
    template <class Copy> uint64_t produce(uint64_t count, uint64_t step, Copy&& copy)
    {
        uint64_t done = 0;
        uint64_t w = writeIndex.load(std::memory_order_relaxed);
        while (done < count) {
            const uint64_t r = readIndex.load(std::memory_order_acquire);
            const uint64_t freeCount = ((r - step - w) & mask) / step;
            if (freeCount == 0)
                break;
            const uint64_t chunk = std::min(count - done, freeCount);
            const uint64_t positions = chunk * step;
            // Copies split at the end of the planes, so a step never runs past it.
            const uint64_t first = std::min(positions, mask + 1 - w);
            copy(done, w, first, positions - first);
            done += chunk;
            w = (w + positions) & mask;
            writeIndex.store(w, std::memory_order_release);
        }
        return done;
    }

    /// Consumer side: moves up to count readable steps out and returns the count moved. For each stretch,
    /// copy(done, at, first, rest) copies `first` positions from `at`, then `rest` from the start of the planes,
    /// to the steps from `done` on.
    template <class Copy> uint64_t consume(uint64_t count, uint64_t step, Copy&& copy)
    {
        uint64_t done = 0;
        uint64_t r = readIndex.load(std::memory_order_relaxed);
        while (done < count) {
            const uint64_t w = writeIndex.load(std::memory_order_acquire);
            const uint64_t readableCount = ((w - step - r) & mask) / step;
            if (readableCount == 0)
                break;
            const uint64_t chunk = std::min(count - done, readableCount);
            const uint64_t positions = chunk * step;
            const uint64_t start = (r + step) & mask;
            const uint64_t first = std::min(positions, mask + 1 - start);
            copy(done, start, first, positions - first);
            done += chunk;
            r = (r + positions) & mask;
            readIndex.store(r, std::memory_order_release);
        }
        return done;
    }

private:
    uint64_t mask = 0;
    alignas(64) std::atomic<uint64_t> readIndex{0};  // position of the element read last
    alignas(64) std::atomic<uint64_t> writeIndex{1}; // position the next element goes to
    // The class's size is a multiple of its 64-byte alignment, so what follows it starts on a line of its own.
};

/// True when the plane set is there and has a plane for each of the first `channels` channels.
template <class T> bool hasAllPlanes(const T* const* planes, uint16_t channels)
{
    bool present = planes != nullptr;
    for (uint16_t ch = 0; present && ch < channels; ++ch)
        present = planes[ch] != nullptr;
    return present;
}

#pragma once
// Per-channel history ring stored twice in a row (doubled), so that every window of up to `size` samples that
// ends at any ring position is contiguous in memory: the dot products never wrap tap by tap.
#include <cstddef>
#include <cstdint>

class FirHistory
{
public:
    /// `size` must be a power of two. Zero guard samples lie on both sides of each doubled plane.
    FirHistory(int64_t channels, int64_t size);
    ~FirHistory();
    FirHistory(const FirHistory&) = delete;
    FirHistory& operator=(const FirHistory&) = delete;

    static constexpr int64_t kGuard = 16;

    void clear();
    int64_t size() const { return m_size; }
    int64_t mask() const { return m_size - 1; }
    float* plane(int64_t channel) { return m_data + channel * m_stride + kGuard; }

    /// Stores x at ring position pos (already masked) in both halves.
    static inline void put(float* plane, int64_t pos, int64_t size, float x)
    {
        plane[pos] = x;
        plane[pos + size] = x;
    }
    /// Start of the `length` samples that end at ring position `newest` (length <= size).
    static inline const float* window(const float* plane, int64_t newest, int64_t length, int64_t mask)
    {
        return plane + ((newest + 1 - length) & mask);
    }

    /// Stores `count` samples from `src` at ring positions pos, pos + 1, ... (wrapping) in both halves and returns
    /// the position after the last one. Only the last `size` samples matter when count exceeds the ring.
    static int64_t putRun(float* plane, int64_t pos, int64_t size, const float* src, int64_t count);

private:
    float* m_data = nullptr;
    int64_t m_channels = 0;
    int64_t m_size = 0;
    int64_t m_stride = 0;
};

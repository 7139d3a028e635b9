/*
 * Allocates the doubled history planes in one aligned block and copies runs of samples into both
 * halves, splitting a run where it passes the end of the ring.
 */
#include "engine/dsp/fir/FirHistory.h"

#include <cstdlib>
#include <cstring>

FirHistory::FirHistory(int64_t channels, int64_t size) : m_channels(channels), m_size(size)
{
    // Each plane: guard, two copies of the ring, guard; rounded to whole 32-byte lines.
    m_stride = (2 * size + 2 * kGuard + 7) & ~int64_t(7);
    // A size of 64 gives a stride of 160 floats; multiples of 8 keep the byte count a multiple of
    // 32, as aligned_alloc requires.
    const int64_t count = m_channels * m_stride;
    if (count > 0)
        m_data = static_cast<float*>(std::aligned_alloc(32, size_t(count) * sizeof(float)));
    clear();
}

FirHistory::~FirHistory()
{
    std::free(m_data);
}

void FirHistory::clear()
{
    if (m_data != nullptr)
        std::memset(m_data, 0, size_t(m_channels * m_stride) * sizeof(float));
}

int64_t FirHistory::putRun(float* plane, int64_t pos, int64_t size, const float* src, int64_t count)
{
    const int64_t mask = size - 1;
    // Size 8, pos 3, count 10: the first two samples are skipped, writing starts at 5, and the
    // returned position is still 5, as (3 + 10) & 7.
    if (count > size) {
        pos = (pos + count - size) & mask;
        src += count - size;
        count = size;
    }
    const int64_t first = count < size - pos ? count : size - pos;
    std::memcpy(plane + pos, src, size_t(first) * sizeof(float));
    std::memcpy(plane + pos + size, src, size_t(first) * sizeof(float));
    const int64_t rest = count - first;
    if (rest > 0) {
        std::memcpy(plane, src + first, size_t(rest) * sizeof(float));
        std::memcpy(plane + size, src + first, size_t(rest) * sizeof(float));
    }
    return (pos + count) & mask;
}

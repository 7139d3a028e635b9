#pragma once
// Allocation of the planar buffers' planes, without exceptions: a buffer that cannot get all its planes gets none.
#include <cstdint>
#include <new>

/// Allocates `channels` planes of `size` elements into planes[0..channels). When one cannot be allocated, frees
/// those already made, leaves every entry null and returns false.
template <class T> bool allocatePlanes(T** planes, uint16_t channels, uint64_t size)
{
    for (uint16_t ch = 0; ch < channels; ++ch) {
        planes[ch] = new (std::nothrow) T[size];
        if (planes[ch] == nullptr) {
            for (uint16_t k = 0; k < ch; ++k) {
                delete[] planes[k];
                planes[k] = nullptr;
            }
            return false;
        }
    }
    return true;
}

/// Frees every plane of a set of `count` and nulls its entries.
template <class T> void freePlanes(T** planes, uint16_t count)
{
    for (uint16_t ch = 0; ch < count; ++ch) {
        delete[] planes[ch];
        planes[ch] = nullptr;
    }
}

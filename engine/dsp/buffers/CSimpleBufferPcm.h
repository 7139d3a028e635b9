#pragma once
// Planar work buffer of 32-bit samples (floats, or left-justified 32-bit integers as the user decides) for at
// most 8 channels.
#include <cstdint>

class CSimpleBufferPcm
{
public:
    static constexpr uint16_t kMaxChannels = 8;

    /// One zeroed plane of `size` samples per channel; `channels` is limited to 8. When the planes cannot be
    /// allocated the buffer is left empty (size 0, no planes).
    CSimpleBufferPcm(uint64_t size, uint32_t channels);
    virtual ~CSimpleBufferPcm();
    CSimpleBufferPcm(const CSimpleBufferPcm&) = delete;
    CSimpleBufferPcm& operator=(const CSimpleBufferPcm&) = delete;

    /// Zeroes every plane.
    virtual void clear();
    /// Zeroes one plane; a channel at or beyond the channel count is ignored.
    void clearChannel(uint32_t channel);

    uint64_t getSize() const { return size; }
    uint16_t getNumChannels() const { return numChannels; }
    /// The array of 8 plane pointers (unused entries null), to pass on as a plane set.
    float** getChannelBuffers() { return planes; }
    const float* const* getChannelBuffers() const { return planes; }

protected:
    float* planes[kMaxChannels] = {};
    uint16_t numChannels = 0;
    uint64_t size = 0;
};

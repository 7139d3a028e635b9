#pragma once
// Planar work buffer of DSD bytes (8 one-bit samples each, most significant bit first) for at most 8 channels.
#include <cstdint>

class CSimpleBufferDsd
{
public:
    static constexpr uint16_t kMaxChannels = 8;
    static constexpr uint8_t kSilence = 0x96;

    /// One plane of `size` bytes per channel filled with the DSD silence byte; `channels` is limited to 8. When
    /// the planes cannot be allocated the buffer is left empty (size 0, no planes).
    CSimpleBufferDsd(uint64_t size, uint32_t channels);
    virtual ~CSimpleBufferDsd();
    CSimpleBufferDsd(const CSimpleBufferDsd&) = delete;
    CSimpleBufferDsd& operator=(const CSimpleBufferDsd&) = delete;

    /// Fills every plane with the silence byte.
    virtual void clear();

    uint64_t getSize() const { return size; }
    uint16_t getNumChannels() const { return numChannels; }
    /// The array of 8 plane pointers (unused entries null), to pass on as a plane set.
    uint8_t** getChannelBuffers() { return planes; }
    const uint8_t* const* getChannelBuffers() const { return planes; }

protected:
    uint8_t* planes[kMaxChannels] = {};
    uint16_t numChannels = 0;
    uint64_t size = 0;
};

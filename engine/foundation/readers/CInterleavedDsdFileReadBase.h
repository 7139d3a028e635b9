#pragma once
// Base of the DSD readers whose sound data is one run of bytes interleaved across the channels (DSDIFF, WSD):
// keeps the data and play range as file offsets, buffers the data, and reads, seeks and positions in bits.
// The data is read at the reader's own offset, never through the file's shared position.
#include "engine/foundation/input/CDsdFileReadBase.h"

#include <cstdint>

class CInterleavedDsdFileReadBase : public CDsdFileReadBase
{
public:
    static constexpr uint64_t kBufferSize = 6144; // a multiple of both channel counts

    CInterleavedDsdFileReadBase();
    ~CInterleavedDsdFileReadBase() override;

    int64_t getFrameCount() override;
    bool setPlayRange(int64_t startFrame, int64_t endFrame) override;
    int64_t getPlayRangeStart() override;
    int64_t readFramesRaw(uint8_t* const* planes, int64_t bits, int64_t bitOffset) override;
    int64_t readFramesFloat(float* const* planes, int64_t bits, int64_t bitOffset) override;

protected:
    int64_t getStreamPosition() override;
    void seekStream(int64_t frame) override;
    /// Set when a refill came back short.
    bool isStreamEndOfData() override;

    /// Forgets the data range and empties the buffer.
    void resetData();
    /// Sets the sound data to [start, end) of the file with `channelCount` channels; the play range becomes
    /// its whole frames.
    void setDataRange(uint64_t start, uint64_t end, unsigned channelCount);
    /// Moves the next refill to a file offset and empties the buffer.
    void positionAt(uint64_t offset);
    uint64_t channels() const { return dataChannels; }
    uint64_t getRangeStartOffset() const { return rangeStartOffset; }

private:
    uint8_t buffer[kBufferSize];
    uint64_t bufferedCount = 0;
    uint64_t bufferPosition = 0;
    uint64_t readOffset = 0; // file offset of the next refill
    uint64_t dataStart = 0;
    uint64_t dataEnd = 0;
    uint64_t dataChannels = 1;
    uint64_t rangeStartOffset = 0;
    uint64_t rangeEndOffset = 0;
    bool endOfData = false;
};

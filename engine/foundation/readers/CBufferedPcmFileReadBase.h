#pragma once
// Base of the readers of uncompressed PCM stored as one run of whole frames (WAV, BWF, AIFF, AIFF-C): keeps
// the sound data and the play range as file offsets, reads the data through a buffer, and positions, seeks
// and reads in frames. A subclass finds the data at open and unpacks its frames. The sound data is read at
// the reader's own offset, never through the file's shared position.
#include "engine/foundation/input/CPcmFileReadBase.h"

#include <cstdint>

class CBufferedPcmFileReadBase : public CPcmFileReadBase
{
public:
    /// Bytes of the read buffer: a multiple of every accepted frame size (2, 3, 4, 6, 8).
    static constexpr int64_t kReadBufferSize = 6144;

    CBufferedPcmFileReadBase();
    ~CBufferedPcmFileReadBase() override;

    int64_t getFrameCount() override;
    bool setPlayRange(int64_t startFrame, int64_t endFrame) override;
    int64_t getPlayRangeStart() override;

    int64_t readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset) override;
    /// Integer samples are converted to floats; float samples (isFloatingPoint) keep their bit patterns.
    int64_t readFramesFloat(float* const* planes, int64_t frames, int64_t offset) override;

protected:
    int64_t getStreamPosition() override;
    void seekStream(int64_t frame) override;
    /// Set when a refill came back short.
    bool isStreamEndOfData() override;

    /// Bytes of one frame of sound data; 0 when unknown.
    virtual int64_t bytesPerFrame() const = 0;
    /// Unpacks n frames of sound data into the planes from index planeOffset.
    virtual void unpackFrames(const uint8_t* buffer, int32_t* const* planes, int64_t n, int64_t planeOffset) = 0;
    /// Called when a new play range is set, before the reader moves to its start; the default does nothing.
    virtual void playRangeChanged();

    /// Whole frames of sound data the file holds.
    int64_t getDataFrames() const;
    /// Moves the next refill to a file offset, empties the buffer and clears the end flag.
    void positionAt(int64_t offset);
    /// Forgets the buffered bytes.
    void emptyBuffer();
    /// Forgets the data and play range, the first chunk's offset, the buffer and the end flag.
    void resetData();

    uint8_t readBuffer[kReadBufferSize];
    int64_t bufferFill = 0;
    int64_t bufferPosition = 0;
    int64_t readOffset = 0; // file offset of the next refill
    int64_t firstChunkOffset = 0;
    int64_t dataStart = 0;
    int64_t dataEnd = 0;
    int64_t playStart = 0;
    int64_t playEnd = 0;
    bool endOfData = false;
};

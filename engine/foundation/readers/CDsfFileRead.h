#pragma once
// Reader of DSF files: 1-bit audio in block groups of one 4096-byte block per channel (least significant bit
// first in the file, delivered most significant bit first), with an optional ID3v2 tag at the offset that the
// header names. Frames, positions and offsets are in bits. Blocks are read at the reader's own offsets, never
// through the file's shared position; the tag and its picture through their own file handle.
#include "engine/foundation/input/CDsdFileReadBase.h"
#include "engine/foundation/readers/CDsfFormat.h"

#include <cstdint>
#include <string>

class CDsfFileRead : public CDsdFileReadBase, CDsfFormat
{
public:
    static constexpr uint64_t kBlockSize = 4096;

    CDsfFileRead();
    ~CDsfFileRead() override;

    AudioFileOpenResult open(const std::wstring& path) override;
    void close() override;
    const char* getFormatName() override;
    uint32_t getSampleRate() override;
    uint32_t getBitsPerSample() override;
    uint32_t getChannelCount() override;
    int64_t getFrameCount() override;
    bool setPlayRange(int64_t startFrame, int64_t endFrame) override;
    int64_t getPlayRangeStart() override;
    int64_t getArtworkSize() override;
    int64_t readArtwork(void* buffer, int64_t size) override;
    int64_t readFramesRaw(uint8_t* const* planes, int64_t bits, int64_t bitOffset) override;
    int64_t readFramesFloat(float* const* planes, int64_t bits, int64_t bitOffset) override;

protected:
    int64_t getStreamPosition() override;
    void seekStream(int64_t frame) override;
    /// Set when a block read came back short.
    bool isStreamEndOfData() override;

private:
    /// True when the header names a tag offset inside the file.
    bool hasTag() const;
    bool readFormatChunk();
    void readTags();
    /// Moves the file to a block group and arranges to skip `skip` bytes of its blocks; empties the buffers.
    void positionAt(uint64_t offset, uint64_t skip);
    void clearBuffers();
    uint64_t channels() const;

    uint8_t blockBuffers[2][kBlockSize];
    const uint8_t* bufferPointers[2];
    uint64_t bufferedCount = 0;  // valid bytes per channel in the block buffers
    uint64_t bufferPosition = 0; // bytes per channel already delivered
    uint64_t bufferedStride = 0; // bytes per channel the file moved for the buffered group (4096, or 0)
    uint64_t startByte = 0;      // play-range start inside its block
    uint64_t pendingSkip = 0;    // bytes to skip in the next block read
    uint64_t dataStart = 0;      // first block group
    uint64_t groupOffset = 0;    // file offset of the next block group to read
    uint64_t rangeStartOffset = 0;
    uint64_t rangeEndOffset = 0;
    uint64_t lastBlockBytes = 0;  // valid bytes per channel in the group at the range end
    uint64_t wholeFrameCount = 0; // frames of the whole data, bounded by the file
    int64_t artworkSize = 0;
    uint64_t fileSize = 0; // at open
    bool endOfData = false;
};

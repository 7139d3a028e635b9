#pragma once
// Reader of WSD files: a 2048-byte big-endian header with fixed text blocks, followed by 1-bit audio
// interleaved byte by byte across the channels (most significant bit first). Frames, positions and offsets
// are in bits. No markers, no artwork.
#include "input/CDsdFileReadBase.h"
#include "readers/CWsdFormat.h"

#include <cstdint>
#include <string>

class CWsdFileRead : public CDsdFileReadBase, CWsdFormat
{
public:
    static constexpr uint64_t kBufferSize = 6144; // a multiple of both channel counts

    CWsdFileRead();
    ~CWsdFileRead() override;

    uint64_t readUInt(int n) override;
    int open(const std::wstring& path) override;
    void close() override;
    const char* getFormatName() override;
    uint32_t getSampleRate() override;
    uint32_t getChannelCount() override;
    int64_t getFrameCount() override;
    int64_t getPosition() override;
    int64_t seek(int64_t frame) override;
    bool setPlayRange(int64_t startFrame, int64_t endFrame) override;
    int64_t getPlayRangeStart() override;
    int64_t readFramesRaw(uint8_t* const* planes, int64_t bits, int64_t bitOffset) override;
    int64_t readFramesFloat(float* const* planes, int64_t bits, int64_t bitOffset) override;
    /// Set when a refill came back short.
    bool isEndOfData() override;

private:
    void readTags();
    void positionAt(uint64_t offset);
    uint64_t channels() const;

    uint8_t buffer[kBufferSize];
    uint64_t bufferedCount = 0;
    uint64_t bufferPosition = 0;
    uint64_t readOffset = 0; // file offset of the next refill
    uint64_t dataStart = 0;
    uint64_t dataEnd = 0;
    uint64_t rangeStartOffset = 0;
    uint64_t rangeEndOffset = 0;
    bool endOfData = false;
};

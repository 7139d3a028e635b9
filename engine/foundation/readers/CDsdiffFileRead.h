#pragma once
// Reader of DSDIFF files: big-endian IFF-style chunks with 64-bit sizes carrying uncompressed 1-bit audio,
// interleaved byte by byte across the channels (most significant bit first). Also reads the title and artist
// ("DIIN"), a date, time and creating-machine text ("COMT") and the track-start and index markers ("MARK").
// Frames, positions and offsets are in bits.
#include "input/CDsdFileReadBase.h"
#include "readers/CDsdiffFormat.h"

#include <cstdint>
#include <string>
#include <vector>

class CDsdiffFileRead : public CDsdFileReadBase, CDsdiffFormat
{
public:
    static constexpr uint64_t kBufferSize = 6144; // a multiple of both channel counts

    CDsdiffFileRead();
    ~CDsdiffFileRead() override;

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
    /// Track-start and index markers inside the play range, in frames from its start.
    const std::vector<int64_t>& getMarkerFrames() override;

private:
    bool readProperties();
    void readTags();
    void readDiinText(const char* id, int field);
    void buildMarkerFrames();
    void positionAt(uint64_t offset);
    uint64_t channels() const;

    uint8_t buffer[kBufferSize];
    uint64_t bufferedCount = 0;
    uint64_t bufferPosition = 0;
    uint64_t readOffset = 0; // file offset of the next refill
    uint64_t firstChunkOffset = 0;
    uint64_t diinStart = 0; // 0 = no "DIIN"
    uint64_t diinEnd = 0;
    uint64_t firstCommentOffset = 0;
    uint64_t commentEnd = 0;
    uint16_t commentCount = 0;
    uint64_t dataStart = 0;
    uint64_t dataEnd = 0;
    uint64_t rangeStartOffset = 0;
    uint64_t rangeEndOffset = 0;
    bool endOfData = false;
    std::vector<int64_t> markerFrames;
};

#pragma once
// Reader of uncompressed PCM in RIFF/WAVE files: 16-, 24- and 32-bit integer or 32-bit float, 1 or 2 channels
// (plain or extensible format). Tags come from the first "LIST"/"INFO" chunk, markers from the "cue " chunk.
// Frames are delivered as left-justified 32-bit planes or as floats, within a play range.
#include "input/CPcmFileReadBase.h"
#include "readers/CWavFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CWavFileRead : public CPcmFileReadBase, protected CWavFormat
{
public:
    /// Bytes of the read buffer: a multiple of every accepted block align (2, 3, 4, 6, 8).
    static constexpr int64_t kReadBufferSize = 6144;

    CWavFileRead();
    ~CWavFileRead() override;

    uint64_t readUInt(int n) override;

    int open(const std::wstring& path) override;
    void close() override;
    const char* getFormatName() override;

    uint32_t getSampleRate() override;
    uint32_t getBitsPerSample() override;
    uint32_t getChannelCount() override;
    int64_t getFrameCount() override;
    int64_t getPosition() override;
    int64_t seek(int64_t frame) override;
    bool setPlayRange(int64_t startFrame, int64_t endFrame) override;
    int64_t getPlayRangeStart() override;

    int64_t readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset) override;
    int64_t readFramesFloat(float* const* planes, int64_t frames, int64_t offset) override;

    bool isFloatingPoint() override;
    bool isEndOfData() override;
    const std::vector<int64_t>& getMarkerFrames() override;

protected:
    using CBinaryFile64::seek;

    /// One 24-byte point of a "cue " chunk.
    struct CuePoint {
        uint32_t identifier = 0;
        uint32_t position = 0;
        char chunkId[4] = {0, 0, 0, 0};
        uint32_t chunkStart = 0;
        uint32_t blockStart = 0;
        uint32_t sampleOffset = 0;
    };

    /// Fills the tag record from the "INFO" items.
    virtual void readTags();
    /// Reads and checks the "fmt " chunk; false when it is missing or not accepted.
    virtual bool readFormatChunk();

    /// Sets a tag field from the INFO item with this id when its text is printable ASCII.
    void readInfoText(int field, const char* id);
    /// Cue point i; false when there is no such complete point.
    bool readCuePoint(int64_t i, CuePoint& point);
    /// Markers: the cue points inside the play range, relative to its start.
    void buildMarkerFrames();
    /// Forgets the buffered bytes.
    void emptyBuffer();

    int64_t dataStart = 0;
    int64_t firstChunkOffset = 0;
    uint8_t readBuffer[kReadBufferSize];
    int64_t bufferFill = 0;
    int64_t bufferPosition = 0;
    int64_t dataEnd = 0;
    int64_t playStart = 0;
    int64_t playEnd = 0;
    int64_t infoStart = 0;
    int64_t infoEnd = 0;
    int64_t cueStart = 0;
    int64_t cueEnd = 0;
    bool endOfData = false;
    std::vector<int64_t> markerFrames;

private:
    /// Clears the state of an open file (offsets, buffer, markers, flag).
    void resetState();
};

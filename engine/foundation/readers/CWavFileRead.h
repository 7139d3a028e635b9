#pragma once
// Reader of uncompressed PCM in RIFF/WAVE files: 16-, 24- and 32-bit integer or 32-bit float, 1 or 2 channels
// (plain or extensible format). Tags come from the first "LIST"/"INFO" chunk, markers from the "cue " chunk.
// Frames are delivered as left-justified 32-bit planes or as floats, within a play range.
#include "engine/foundation/readers/CBufferedPcmFileReadBase.h"
#include "engine/foundation/readers/CWavFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CWavFileRead : public CBufferedPcmFileReadBase, protected CWavFormat
{
public:
    CWavFileRead();
    ~CWavFileRead() override;

    uint64_t readUInt(int n) override;

    AudioFileOpenResult open(const std::wstring& path) override;
    void close() override;
    const char* getFormatName() override;

    uint32_t getSampleRate() override;
    uint32_t getBitsPerSample() override;
    uint32_t getChannelCount() override;

    bool isFloatingPoint() override;
    const std::vector<int64_t>& getMarkerFrames() override;

protected:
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

    /// The block align.
    int64_t bytesPerFrame() const override;
    /// Little-endian samples of the block align's width.
    void unpackFrames(const uint8_t* buffer, int32_t* const* planes, int64_t n, int64_t planeOffset) override;
    /// The markers follow the play range.
    void playRangeChanged() override;

    int64_t infoStart = 0;
    int64_t infoEnd = 0;
    int64_t cueStart = 0;
    int64_t cueEnd = 0;
    std::vector<int64_t> markerFrames;

private:
    /// Clears the state of an open file (offsets, buffer, markers, flag).
    void resetState();
};

#pragma once
// Reader of DSDIFF files: big-endian IFF-style chunks with 64-bit sizes carrying uncompressed 1-bit audio,
// interleaved byte by byte across the channels (most significant bit first). Also reads the title and artist
// ("DIIN"), a date, time and creating-machine text ("COMT") and the track-start and index markers ("MARK").
// Frames, positions and offsets are in bits.
#include "engine/foundation/readers/CDsdiffFormat.h"
#include "engine/foundation/readers/CInterleavedDsdFileReadBase.h"

#include <cstdint>
#include <string>
#include <vector>

class CDsdiffFileRead : public CInterleavedDsdFileReadBase, CDsdiffFormat
{
public:
    CDsdiffFileRead();
    ~CDsdiffFileRead() override;

    uint64_t readUInt(int n) override;
    AudioFileOpenResult open(const std::wstring& path) override;
    void close() override;
    const char* getFormatName() override;
    uint32_t getSampleRate() override;
    uint32_t getChannelCount() override;
    /// Also rebuilds the markers for the new range.
    bool setPlayRange(int64_t startFrame, int64_t endFrame) override;
    /// Track-start and index markers inside the play range, in frames from its start.
    const std::vector<int64_t>& getMarkerFrames() override;

private:
    bool readProperties();
    void readTags();
    void readDiinText(const char* id, int field);
    void buildMarkerFrames();

    uint64_t firstChunkOffset = 0;
    uint64_t diinStart = 0; // 0 = no "DIIN"
    uint64_t diinEnd = 0;
    uint64_t firstCommentOffset = 0;
    uint64_t commentEnd = 0;
    uint16_t commentCount = 0;
    std::vector<int64_t> markerFrames;
};

#pragma once
// Plays the file segments of one song track one after the other as a single input: one file reader per
// segment, lengths, positions and markers composed across them; a read that reaches the end of one file goes
// on in the next within the same call, so consecutive files play without a gap. Threads: as every input
// (CAudioPlayerInput.h); reads and seeks take the stream lock, the position is composed from the readers'
// published positions.
#include "engine/foundation/input/CAudioPlayerInput.h"
#include "engine/foundation/song/CPlaylistTrack.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CAudioFileReadBase;

class CTrackRead : public CAudioPlayerInput
{
public:
    CTrackRead();
    ~CTrackRead() override;

    /// Opens every file segment of the track (an earlier opening is dropped first). A track without
    /// segments opens with no reader. On failure no reader is kept.
    bool open(const CPlaylistTrack& track);
    /// Opens one more file segment at the end: end CPlaylistFile::kToEndOfFile runs to the end of the file;
    /// a non-zero id must equal the reader's file identity. Rate and channel count must equal the first file's.
    bool addFile(const std::wstring& path, uint64_t start, uint64_t end, uint32_t id);
    /// The first reader's format name; the empty text without a reader.
    const char* getFormatName();

    uint32_t getSampleRate() override;
    uint32_t getBitsPerSample() override;
    uint32_t getChannelCount() override;
    uint64_t getBitRate() override;
    bool isLossless() override;
    bool isCompressed() override;
    bool isVariableBitRate() override;
    bool isFloatingPoint() override;
    int64_t getFrameCount() override;
    int64_t getPosition() override;
    int64_t seek(int64_t frame) override;
    int64_t readFloat(float* const* planes, int64_t frames, int64_t offset) override;
    int64_t readInt32(int32_t* const* planes, int64_t frames, int64_t offset) override;
    int64_t readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset) override;
    const std::vector<int64_t>& getMarkerFrames() override;
    MetadataTag& getMetadataTag() override;
    bool isEndOfData() override;
    bool isPreparing() override;
    void prepare() override;
    float getPrepareProgress() override;
    bool isOnOpticalDisc() override;
    /// Reopens every reader; true when all of them reopened.
    bool reopen() override;
    int64_t getReserved() override;

private:
    template <class Sample, class ReadFn, class FillFn>
    int64_t readAcross(Sample* const* planes, int64_t count, int64_t offset, ReadFn read, FillFn fill);
    /// Appends the last reader's markers, offset by the frames of the readers before it.
    void appendFileMarkers(CAudioFileReadBase& reader);
    void destroyReaders();
    CAudioFileReadBase* first() const { return readers.empty() ? nullptr : readers.front(); }

    std::vector<CAudioFileReadBase*> readers;
    std::vector<int64_t> markerFrames;
    std::atomic<uint64_t> currentFile{0};
};

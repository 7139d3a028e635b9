#pragma once
// Plays the tracks of one song section side by side as a single input, one track reader per track, their
// channels placed next to each other in the output planes. A group whose tracks carry one channel in all
// plays it on both of the first two output planes; output planes beyond the tracks' channels are silent.
// Threads: as every input (CAudioPlayerInput.h); reads and seeks take the stream lock.
#include "engine/foundation/input/CAudioPlayerInput.h"
#include "engine/foundation/song/CPlaylistSection.h"

#include <cstdint>
#include <vector>

class CTrackRead;

class CChannelGroupRead : public CAudioPlayerInput
{
public:
    CChannelGroupRead();
    ~CChannelGroupRead() override;

    /// One track reader per track of the section (an earlier opening is dropped first). Fails when a track
    /// cannot be opened, when the tracks disagree in sample rate, or when the section holds no track.
    bool open(const CPlaylistSection& section);
    /// Number of output planes a read fills.
    void setOutputChannelCount(uint16_t count);
    /// The first track's format name; the empty text without a track.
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
    /// Reopens every track; true when all of them reopened.
    bool reopen() override;
    int64_t getReserved() override;

private:
    template <class Sample, class ReadFn, class CopyFn, class ClearFn>
    int64_t readTracks(Sample* const* planes, int64_t count, int64_t offset, ReadFn read, CopyFn copyPlane0To1,
                       ClearFn clearPlane);
    void destroyTracks();
    CTrackRead* first() const { return trackReads.empty() ? nullptr : trackReads.front(); }

    std::vector<CTrackRead*> trackReads;
    template <class Sample> std::vector<Sample*>& scratchFor();

    // One entry per channel of the widest track, per sample type; filled anew for every track on every read.
    std::vector<float*> planeScratchFloat;
    std::vector<int32_t*> planeScratchInt32;
    std::vector<uint8_t*> planeScratchDsd;
    uint16_t outputChannelCount = 2;
    uint32_t longestTrack = 0;
};

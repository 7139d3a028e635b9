#pragma once
// Plays the sections of one song one after the other as a single input, one channel-group reader per
// section. A read that reaches the end of one section goes on in the next within the same call.
// Threads (the rules of CAudioPlayerInput.h): reads and seeks may come from any thread and take the stream
// lock, so a seek waits for a read in progress and only records seeks in the file readers, which the next read
// applies; position queries compose the readers' published positions and never wait. open, close and
// setOutputChannelCount are the owner's, while no other thread uses the reader.
#include "engine/foundation/input/CAudioPlayerInput.h"
#include "engine/foundation/song/CPlaylistSong.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CChannelGroupRead;

class CSongRead : public CAudioPlayerInput
{
public:
    CSongRead();
    ~CSongRead() override;

    /// Closes (through close), then opens one channel group per section. The sections must agree in sample
    /// rate. Markers: a copy of the song's, or with rebuildMarkers every section's offset by the frames of the
    /// sections before it. On failure the reader is closed.
    bool open(const CPlaylistSong& song, bool rebuildMarkers);
    /// Appends the groups' marker frames, each offset by the frame counts of the groups before it.
    void buildMarkers();
    /// Number of output planes a read fills; passed to every group, now and later.
    void setOutputChannelCount(uint16_t count);
    /// Number of sections opened.
    uint32_t getSectionCount() const;
    /// The first group's format name; the empty text without a group.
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
    /// Reads fill the output planes (at least the output channel count of them); without a group, silence.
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
    /// Reopens every group; true when all of them reopened.
    bool reopen() override;
    int64_t getReserved() override;

    /// Destroys every group, forgets the markers and goes back to the first section.
    virtual void close();

protected:
    /// Makes a group with the output channel count, appends it and opens it with the section.
    bool addGroup(const CPlaylistSection& section);
    /// True when every group reports the first group's sample rate.
    bool groupsAgreeInRate();

    std::vector<int64_t> markerFrames;
    std::vector<CChannelGroupRead*> groups;
    uint16_t outputChannelCount = 2;
    std::atomic<uint64_t> currentSection{0};

private:
    template <class Sample, class ReadFn, class FillFn>
    int64_t readAcross(Sample* const* planes, int64_t count, int64_t offset, ReadFn read, FillFn fill);
};

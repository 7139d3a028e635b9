#pragma once
// Reader of uncompressed big-endian PCM in AIFF files: 16- or 24-bit, 1 or 2 channels. The format comes from
// "COMM" (80-bit extended rate), the samples from "SSND", tags and the embedded picture from an "ID3 " chunk.
#include "input/CPcmFileReadBase.h"
#include "readers/CAiffFormat.h"

#include <cstdint>

class CAiffFileRead : public CPcmFileReadBase, protected CAiffFormat
{
public:
    /// Bytes of the read buffer: a multiple of every accepted frame size (2, 3, 4, 6).
    static constexpr int64_t kReadBufferSize = 6144;

    CAiffFileRead();
    ~CAiffFileRead() override;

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
    int64_t getArtworkSize() override;
    int64_t readArtwork(void* buffer, int64_t size) override;

    int64_t readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset) override;
    int64_t readFramesFloat(float* const* planes, int64_t frames, int64_t offset) override;

    bool isEndOfData() override;

protected:
    using CBinaryFile64::seek;

    /// Reads and checks "COMM"; false when it is missing or not accepted.
    virtual bool readFormatChunk();
    /// Fills the tag record (and the artwork size) from the "ID3 " chunk; false without a readable tag.
    virtual bool readTagChunk();
    /// Reads the FORM header; true for the form type this class reads.
    virtual bool readFormHeader();
    /// Unpacks n frames of sound data into the planes from index planeOffset.
    virtual void unpackFrames(const uint8_t* buffer, int32_t* const* planes, int64_t n, int64_t planeOffset);

    /// Forgets the buffered bytes.
    void emptyBuffer();

    uint8_t readBuffer[kReadBufferSize];
    int64_t bufferFill = 0;
    int64_t bufferPosition = 0;
    int64_t dataStart = 0;
    int64_t dataEnd = 0;
    int64_t playStart = 0;
    int64_t playEnd = 0;
    int64_t firstChunkOffset = 0;
    int64_t artworkSize = 0;
    bool endOfData = false;

private:
    void resetState();
    /// Whole frames of sound data the file holds (at most the "COMM" count).
    int64_t getDataFrames() const;
};

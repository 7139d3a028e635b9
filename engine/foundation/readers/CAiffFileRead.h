#pragma once
// Reader of uncompressed big-endian PCM in AIFF files: 16- or 24-bit, 1 or 2 channels. The format comes from
// "COMM" (80-bit extended rate), the samples from "SSND", tags and the embedded picture from an "ID3 " chunk.
#include "engine/foundation/readers/CAiffFormat.h"
#include "engine/foundation/readers/CBufferedPcmFileReadBase.h"

#include <cstdint>
#include <memory>

class CID3v2Read;

class CAiffFileRead : public CBufferedPcmFileReadBase, protected CAiffFormat
{
public:
    CAiffFileRead();
    ~CAiffFileRead() override;

    uint64_t readUInt(int n) override;

    AudioFileOpenResult open(const std::wstring& path) override;
    void close() override;
    const char* getFormatName() override;

    uint32_t getSampleRate() override;
    uint32_t getBitsPerSample() override;
    uint32_t getChannelCount() override;
    int64_t getArtworkSize() override;
    int64_t readArtwork(void* buffer, int64_t size) override;

protected:
    /// Reads and checks "COMM"; false when it is missing or not accepted.
    virtual bool readFormatChunk();
    /// Fills the tag record (and the artwork size) from the "ID3 " chunk; false without a readable tag.
    virtual bool readTagChunk();
    /// Reads the FORM header; true for the form type this class reads.
    virtual bool readFormHeader();
    /// Reads the FORM header; true for "FORM" with this form type.
    bool readFormHeaderOfType(const char* type);
    /// Big-endian samples of the sample size.
    void unpackFrames(const uint8_t* buffer, int32_t* const* planes, int64_t n, int64_t planeOffset) override;
    /// (sample size / 8) x channels.
    int64_t bytesPerFrame() const override;

    int64_t artworkSize = 0;
    int64_t tagOffset = 0; // file offset of the ID3v2 tag in the "ID3 " chunk; 0 without one

private:
    void resetState();
    /// The ID3v2 reader of the "ID3 " chunk found at open, on its own file handle; null without a chunk or a
    /// readable tag.
    std::unique_ptr<CID3v2Read> openTagChunk();
};

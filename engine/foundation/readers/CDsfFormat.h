#pragma once
// The three header chunks of a DSF file ("DSD ", "fmt ", "data" header), in file order. Every number is held
// as 64 bits, also those stored in 4 bytes. Defaults describe an empty stereo 2822400 Hz file.
#include <cstdint>

class CDsfFormat
{
public:
    CDsfFormat();
    virtual ~CDsfFormat();

    /// Restores the defaults.
    void reset();

    char dsdChunkId[4];
    uint64_t dsdChunkSize;
    uint64_t totalFileSize;
    uint64_t metadataOffset; ///< byte offset of an ID3v2 tag, 0 = none
    char fmtChunkId[4];
    uint64_t fmtChunkSize;
    uint64_t formatVersion;
    uint64_t formatId; ///< 0 = plain DSD
    uint64_t channelType;
    uint64_t channelCount;
    uint64_t samplingFrequency;
    uint64_t bitsPerSample; ///< 1 = least significant bit first
    uint64_t sampleCount;   ///< 1-bit samples per channel
    uint64_t blockSizePerChannel;
    uint64_t reserved;
    char dataChunkId[4];
    uint64_t dataChunkSize; ///< 12 + bytes of sound data
};

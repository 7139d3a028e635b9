#pragma once
// The parsed header of a RIFF/WAVE file: the "fmt " values and the "data" size. Defaults are those of a
// 44-byte CD-audio header.
#include <cstdint>

class CWavFormat
{
public:
    CWavFormat();
    virtual ~CWavFormat();

    /// Restores the CD-audio defaults.
    void reset();
    /// data size / block align (0 when block align is 0).
    uint64_t getNumFrames() const;
    /// (bits / 8) x sample rate x channels.
    uint64_t getBytesPerSecond() const;
    /// (bits / 8) x channels, truncated to 16 bits.
    uint16_t getBlockAlign() const;

    char riffId[4];
    uint64_t riffSize;
    char waveId[4];
    char fmtId[4];
    uint64_t fmtSize;
    uint16_t formatTag;
    uint16_t channels;
    uint64_t sampleRate;
    uint64_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    char dataId[4];
    uint64_t dataSize;
};

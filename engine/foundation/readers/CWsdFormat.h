#pragma once
// The 2048-byte header of a WSD file in file order: general information (id, version, file size, text and
// data offsets), the data format block (sampling frequency, channel count) and the 1920-byte text area.
// Defaults describe an empty stereo 2822400 Hz file.
#include <cstdint>

class CWsdFormat
{
public:
    static constexpr int kTextAreaSize = 1920;

    CWsdFormat();
    virtual ~CWsdFormat();

    /// Restores the defaults.
    void reset();
    /// The 64-bit file size (high word stored first, as every WSD number is big-endian).
    uint64_t getFileSize() const { return (fileSizeHigh << 32) | fileSizeLow; }

    char fileId[4];
    uint8_t reserved4[4];
    uint8_t version;
    uint8_t reserved9;
    uint16_t reserved10;
    uint64_t fileSizeHigh; ///< offset 12
    uint64_t fileSizeLow;  ///< offset 16
    uint64_t textOffset;
    uint64_t dataOffset;
    uint64_t reserved28;
    uint8_t playbackTime[4];
    uint64_t samplingFrequency;
    uint64_t value40;
    uint8_t channelCount;
    uint8_t reserved45[3];
    uint8_t channelAssignment[4];
    uint8_t reserved52[12];
    uint64_t value64;
    uint64_t value68;
    uint8_t reserved72[56];
    /// Title, composer, song writer, artist, album (128 each), genre, date and time, location (32 each),
    /// comment (512), user area and reserved (672).
    char text[kTextAreaSize];
};

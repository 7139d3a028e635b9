/*
 * Holds the header values of a WAVE file and derives frame count, byte rate and block align from
 * them.
 */
#include "engine/foundation/readers/CWavFormat.h"

#include <cstring>

CWavFormat::CWavFormat()
{
    reset();
}

CWavFormat::~CWavFormat() = default;

void CWavFormat::reset()
{
    std::memcpy(riffId, "RIFF", 4);
    // The bytes after this field in a 44-byte header without sound data: 4 + 24 + 8.
    riffSize = 36;
    std::memcpy(waveId, "WAVE", 4);
    std::memcpy(fmtId, "fmt ", 4);
    fmtSize = 16;
    formatTag = 1;
    channels = 2;
    sampleRate = 44100;
    // 44100 frames of 4 bytes.
    avgBytesPerSec = 176400;
    blockAlign = 4;
    bitsPerSample = 16;
    std::memcpy(dataId, "data", 4);
    dataSize = 0;
}

uint64_t CWavFormat::getNumFrames() const
{
    return blockAlign == 0 ? 0 : dataSize / blockAlign;
}

uint64_t CWavFormat::getBytesPerSecond() const
{
    return uint64_t{bitsPerSample / 8u} * sampleRate * channels;
}

uint16_t CWavFormat::getBlockAlign() const
{
    return static_cast<uint16_t>((bitsPerSample / 8u) * channels);
}

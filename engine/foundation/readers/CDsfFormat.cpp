/*
 * Fills the header fields with the defaults of an empty stereo file; its total size of 92 is the
 * sum of the three chunk sizes, 28 + 52 + 12.
 */
#include "engine/foundation/readers/CDsfFormat.h"

#include <cstring>

CDsfFormat::CDsfFormat()
{
    reset();
}

CDsfFormat::~CDsfFormat() = default;

void CDsfFormat::reset()
{
    std::memcpy(dsdChunkId, "DSD ", 4);
    dsdChunkSize = 28;
    totalFileSize = 92;
    metadataOffset = 0;
    std::memcpy(fmtChunkId, "fmt ", 4);
    fmtChunkSize = 52;
    formatVersion = 1;
    formatId = 0;
    channelType = 2;
    channelCount = 2;
    samplingFrequency = 2822400;
    bitsPerSample = 1;
    sampleCount = 0;
    blockSizePerChannel = 4096;
    reserved = 0;
    std::memcpy(dataChunkId, "data", 4);
    dataChunkSize = 12;
}

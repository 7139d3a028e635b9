/*
 * Sets up the header record of a WSD file that holds no audio yet; the constructor runs the same
 * reset, so a new object and a reset one carry equal values.
 */
#include "engine/foundation/readers/CWsdFormat.h"

#include <cstring>

CWsdFormat::CWsdFormat()
{
    reset();
}

CWsdFormat::~CWsdFormat() = default;

void CWsdFormat::reset()
{
    std::memcpy(fileId, "1bit", 4);
    std::memset(reserved4, 0, sizeof(reserved4));
    version = 0;
    reserved9 = 0;
    reserved10 = 0;
    fileSizeHigh = 0;
    fileSizeLow = 2048;
    // 128 + 1920 text bytes = 2048, where data would begin.
    textOffset = 128;
    dataOffset = 2048;
    reserved28 = 0;
    std::memset(playbackTime, 0, sizeof(playbackTime));
    samplingFrequency = 2822400;
    value40 = 0;
    channelCount = 2;
    std::memset(reserved45, 0, sizeof(reserved45));
    std::memset(channelAssignment, 0, sizeof(channelAssignment));
    std::memset(reserved52, 0, sizeof(reserved52));
    value64 = 0;
    value68 = 0;
    std::memset(reserved72, 0, sizeof(reserved72));
    // Blanks fill the area to its last byte, so no terminator follows the text.
    std::memset(text, ' ', sizeof(text));
}

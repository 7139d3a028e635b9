#pragma once
// The header chunks of a DSDIFF file: "FRM8" form, "FVER", "PROP"/"SND " with "FS  ", "CHNL" and "CMPR", and
// the "DSD " sound chunk's size. Defaults describe an empty uncompressed stereo 2822400 Hz file.
#include <cstdint>

class CDsdiffFormat
{
public:
    CDsdiffFormat();
    virtual ~CDsdiffFormat();

    /// Restores the defaults.
    void reset();

    char frm8Id[4];
    uint64_t frm8Size;
    char formType[4];
    char fverId[4];
    uint64_t fverSize;
    uint64_t version;
    char propId[4];
    uint64_t propSize;
    char propType[4];
    char fsId[4];
    uint64_t fsSize;
    uint64_t sampleRate;
    char chnlId[4];
    uint64_t chnlSize;
    uint16_t channelCount;
    char channelIds[2][4];
    char cmprId[4];
    uint64_t cmprSize;
    char compressionType[4];
    uint8_t compressionNameLength;
    char compressionName[256];
    char dsdId[4];
    uint64_t dataSize;
};

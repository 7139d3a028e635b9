/*
 * Fills the header fields with the defaults of an empty file; each outer size is computed from the
 * sizes inside it, so the order of the assignments matters.
 */
#include "engine/foundation/readers/CDsdiffFormat.h"

#include <cstring>

CDsdiffFormat::CDsdiffFormat()
{
    reset();
}

CDsdiffFormat::~CDsdiffFormat() = default;

void CDsdiffFormat::reset()
{
    std::memcpy(frm8Id, "FRM8", 4);
    std::memcpy(formType, "DSD ", 4);
    std::memcpy(fverId, "FVER", 4);
    fverSize = 4;
    version = 0x01040000;
    std::memcpy(propId, "PROP", 4);
    std::memcpy(propType, "SND ", 4);
    std::memcpy(fsId, "FS  ", 4);
    fsSize = 4;
    sampleRate = 2822400;
    std::memcpy(chnlId, "CHNL", 4);
    channelCount = 2;
    std::memcpy(channelIds[0], "SLFT", 4);
    std::memcpy(channelIds[1], "SRGT", 4);
    chnlSize = 2 + 4 * channelCount;
    std::memcpy(cmprId, "CMPR", 4);
    cmprSize = 20;
    std::memcpy(compressionType, "DSD ", 4);
    std::memset(compressionName, 0, sizeof(compressionName));
    std::memcpy(compressionName, "not compressed", 14);
    compressionNameLength = 14;
    std::memcpy(dsdId, "DSD ", 4);
    dataSize = 0;
    // The 40 covers three 12-byte chunk headers and a 4-byte type: 4 + 10 + 20 + 40 = 74, and
    // likewise 4 + 74 + 40 = 118 for the form.
    propSize = fsSize + chnlSize + cmprSize + 40;
    frm8Size = fverSize + propSize + 40;
}

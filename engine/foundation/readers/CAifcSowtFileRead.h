#pragma once
// Reader of AIFF-C files whose compression type is "sowt" (little-endian PCM). Files labelled "twos" (the same
// letters reversed) hold big-endian PCM and are read as such.
#include "engine/foundation/readers/CAiffFileRead.h"

class CAifcSowtFileRead : public CAiffFileRead
{
public:
    CAifcSowtFileRead();
    ~CAifcSowtFileRead() override;

    const char* getFormatName() override;

protected:
    bool readFormHeader() override;
    bool readFormatChunk() override;
    void unpackFrames(const uint8_t* buffer, int32_t* const* planes, int64_t n, int64_t planeOffset) override;

private:
    bool littleEndian = true;
};

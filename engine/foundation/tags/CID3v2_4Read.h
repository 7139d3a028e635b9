#pragma once
// Reader of ID3v2.4 tags: syncsafe frame sizes, a syncsafe extended header size, UTF-16BE and UTF-8 texts,
// and the date and time taken from the recording time frame "TDRC".
#include "engine/foundation/tags/CID3v2_3Read.h"

class CID3v2_4Read : public CID3v2_3Read
{
public:
    CID3v2_4Read();
    ~CID3v2_4Read() override;

    size_t getDate(wchar_t* buffer, size_t size) override;
    size_t getTime(wchar_t* buffer, size_t size) override;

protected:
    bool readHeader() override;
    bool readFrameHeader(FrameHeader& header) override;
};

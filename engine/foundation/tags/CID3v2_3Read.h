#pragma once
// Reader of ID3v2.3 tags: four-character frame identifiers, 4-byte frame sizes, an optional extended header,
// and the publisher, ISRC and URL frames.
#include "engine/foundation/tags/CID3v2Read.h"

class CID3v2_3Read : public CID3v2Read
{
public:
    CID3v2_3Read();
    ~CID3v2_3Read() override;

    virtual size_t getPublisher(wchar_t* buffer, size_t size);
    virtual size_t getIsrc(wchar_t* buffer, size_t size);
    virtual size_t getFileUrl(wchar_t* buffer, size_t size);
    virtual size_t getArtistUrl(wchar_t* buffer, size_t size);
    virtual size_t getPublisherUrl(wchar_t* buffer, size_t size);

protected:
    bool readHeader() override;
    bool readFrameHeader(FrameHeader& header) override;
    int identifierLength() const override { return 4; }
    bool framesReadable() const override;
    /// A URL frame's text (ISO-8859-1, at most 1023 bytes, up to a zero byte).
    size_t readLatin1TextFrame(wchar_t* buffer, size_t size, const char* identifier);
};

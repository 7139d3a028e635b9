#pragma once
// Reader of ID3v2.3 tags: four-character frame identifiers, 4-byte frame sizes, an optional extended header,
// and the publisher, ISRC and URL frames.
#include "engine/foundation/tags/CID3v2Read.h"

class CID3v2_3Read : public CID3v2Read
{
public:
    CID3v2_3Read();
    ~CID3v2_3Read() override;

    size_t getAlbum(wchar_t* buffer, size_t size) override;
    size_t getAlbumArtist(wchar_t* buffer, size_t size) override;
    size_t getTitle(wchar_t* buffer, size_t size) override;
    size_t getArtist(wchar_t* buffer, size_t size) override;
    size_t getComposer(wchar_t* buffer, size_t size) override;
    size_t getGuitarist(wchar_t* buffer, size_t size) override;
    size_t getSortGuitarist(wchar_t* buffer, size_t size) override;
    size_t getEncoder(wchar_t* buffer, size_t size) override;
    size_t getBpm(wchar_t* buffer, size_t size) override;
    size_t getContentGroup(wchar_t* buffer, size_t size) override;
    size_t getTrack(wchar_t* buffer, size_t size) override;
    size_t getDisc(wchar_t* buffer, size_t size) override;
    size_t getCompilation(wchar_t* buffer, size_t size) override;
    size_t getSortArtist(wchar_t* buffer, size_t size) override;
    size_t getSortAlbum(wchar_t* buffer, size_t size) override;
    size_t getSortAlbumArtist(wchar_t* buffer, size_t size) override;
    size_t getSortTitle(wchar_t* buffer, size_t size) override;
    size_t getSortComposer(wchar_t* buffer, size_t size) override;
    size_t getGenre(wchar_t* buffer, size_t size) override;
    /// "TYER", else "TDRC".
    size_t getYear(wchar_t* buffer, size_t size) override;
    size_t getDateFrame(wchar_t* buffer, size_t size) override;
    size_t getTimeFrame(wchar_t* buffer, size_t size) override;
    size_t getTrackGain(wchar_t* buffer, size_t size) override;
    size_t getAlbumGain(wchar_t* buffer, size_t size) override;
    size_t getTrackPeak(wchar_t* buffer, size_t size) override;
    size_t getAlbumPeak(wchar_t* buffer, size_t size) override;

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

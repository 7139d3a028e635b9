#pragma once
// Reader of an ID3v2.2 tag that lies at a known byte offset of a file. CID3v2_3Read and CID3v2_4Read derive
// from it for versions 2.3 and 2.4; createId3v2Read picks the right one. Every text getter takes a wide
// buffer and its size in characters, clears the buffer and returns the length of the text written (0 when
// the frame is missing). Frames are looked for by their four-character identifier of version 2.3: the
// three-character identifiers of version 2.2 are renamed when a frame header is read, so one set of getters
// serves every version.
#include "engine/foundation/file/CBinaryFile64.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CID3v2Read : public CBinaryFile64
{
public:
    /// Pictures larger than this are not offered.
    static constexpr int64_t kMaxPictureSize = 16 * 1024 * 1024;

    CID3v2Read();
    ~CID3v2Read() override;

    /// Opens the file and reads the tag header at tagOffset: 0 on success, 2 when the file cannot be opened
    /// or holds no "ID3" header there (the reader is then closed).
    int open(const std::wstring& path, int64_t tagOffset);
    /// Major version x 256 + revision: 0x0200, 0x0300, 0x0400.
    uint16_t getVersion() const { return version; }
    uint8_t getFlags() const { return flags; }
    int64_t getTagOffset() const { return tagOffset; }
    int64_t getFramesStart() const { return framesStart; }
    int64_t getTagEnd() const { return tagEnd; }
    /// The first JPEG or PNG picture of any type. A null buffer returns its byte size; a buffer of exactly
    /// that size receives the data (result: the size); otherwise the buffer is zero-filled and 0 returned.
    int64_t getAttachedPicture(void* buffer, int64_t size);

    uint64_t readUInt(int n) override;

    virtual size_t getAlbum(wchar_t* buffer, size_t size);
    virtual size_t getAlbumArtist(wchar_t* buffer, size_t size);
    virtual size_t getTitle(wchar_t* buffer, size_t size);
    virtual size_t getArtist(wchar_t* buffer, size_t size);
    virtual size_t getComposer(wchar_t* buffer, size_t size);
    virtual size_t getGuitarist(wchar_t* buffer, size_t size);
    virtual size_t getSortGuitarist(wchar_t* buffer, size_t size);
    /// Encoder settings, else encoded-by.
    virtual size_t getEncoder(wchar_t* buffer, size_t size);
    virtual size_t getBpm(wchar_t* buffer, size_t size);
    virtual size_t getContentGroup(wchar_t* buffer, size_t size);
    virtual size_t getTrack(wchar_t* buffer, size_t size);
    virtual size_t getDisc(wchar_t* buffer, size_t size);
    virtual size_t getCompilation(wchar_t* buffer, size_t size);
    virtual size_t getSortArtist(wchar_t* buffer, size_t size);
    virtual size_t getSortAlbum(wchar_t* buffer, size_t size);
    virtual size_t getSortAlbumArtist(wchar_t* buffer, size_t size);
    virtual size_t getSortTitle(wchar_t* buffer, size_t size);
    virtual size_t getSortComposer(wchar_t* buffer, size_t size);
    /// Content type with "(n)" references resolved to genre names.
    virtual size_t getGenre(wchar_t* buffer, size_t size);
    /// "TYER", else "TDRC".
    virtual size_t getYear(wchar_t* buffer, size_t size);
    /// The date frame: two digits of day, then two of month.
    virtual size_t getDateFrame(wchar_t* buffer, size_t size);
    /// The time frame: two digits of hours, then two of minutes.
    virtual size_t getTimeFrame(wchar_t* buffer, size_t size);
    /// "YYYY-MM-DD" composed from the tag, unknown parts blank; never empty.
    virtual size_t getDate(wchar_t* buffer, size_t size);
    /// "hh:mm:ss" composed from the tag, unknown parts blank; never empty.
    virtual size_t getTime(wchar_t* buffer, size_t size);
    virtual size_t getTrackGain(wchar_t* buffer, size_t size);
    virtual size_t getAlbumGain(wchar_t* buffer, size_t size);
    virtual size_t getTrackPeak(wchar_t* buffer, size_t size);
    virtual size_t getAlbumPeak(wchar_t* buffer, size_t size);

protected:
    /// A 28-bit "syncsafe" integer: four bytes of seven bits each, most significant first.
    static uint32_t syncsafeValue(const uint8_t* b)
    {
        return (uint32_t(b[0] & 0x7F) << 21) | (uint32_t(b[1] & 0x7F) << 14) | (uint32_t(b[2] & 0x7F) << 7) |
               uint32_t(b[3] & 0x7F);
    }
    /// Reads the tag header at tagOffset; false when there is no "ID3" header.
    virtual bool readHeader();
    /// Decoded text of the first frame with the identifier.
    virtual size_t readTextFrame(wchar_t* buffer, size_t size, const char* identifier);
    /// Value of the first user text frame (identifier "TXXX") whose description matches exactly.
    virtual size_t readUserTextFrame(wchar_t* buffer, size_t size, const char* identifier, const char* description);
    /// Picture data of the first "APIC" frame (2.2: "PIC") that qualifies (pictureType -1: any type); see
    /// getAttachedPicture for the buffer rules.
    virtual int64_t getPicture(void* buffer, int64_t size, int pictureType);
    /// Positions the file at the header of the next frame with the identifier; false when there is none.
    virtual bool findFrame(const char* identifier, bool fromStart);

    /// A frame header as read from the file.
    struct FrameHeader {
        char id[5] = {};  ///< version 2.3 identifier (a 2.2 one without a 2.3 name keeps its 3 characters)
        int64_t size = 0; ///< data bytes after the header (bytes added by format flags included)
        uint8_t statusFlags = 0;
        uint8_t formatFlags = 0;
        int64_t dataStart = 0; ///< file position after the header
        int64_t end = 0;       ///< dataStart + size, clamped to the tag end
    };
    /// Reads the frame header at the current position (2.2: 3 + 3 bytes, the identifier renamed to 2.3's).
    virtual bool readFrameHeader(FrameHeader& header);
    /// Identifier length in the file: 3 in 2.2, 4 later.
    virtual int identifierLength() const { return 3; }
    /// Frames are found in 2.2 unless the tag is unsynchronised or compressed.
    virtual bool framesReadable() const;

    /// Decodes an encoded text (encoding byte first) from the current position up to end.
    size_t decodeText(wchar_t* buffer, size_t size, int64_t end);
    /// Replaces "(n)", "(RX", "(CR" references by genre names in place.
    static size_t resolveGenre(wchar_t* buffer, size_t size);
    /// Composes "YYYY-MM-DD" from the year and date frames (versions 2.2 and 2.3).
    size_t composeDateFromFrames(wchar_t* buffer, size_t size);
    /// Composes "hh:mm:00" from the time frame (versions 2.2 and 2.3).
    size_t composeTimeFromFrames(wchar_t* buffer, size_t size);
    void resetHeaderFields();

    char identifier[3] = {};
    uint16_t version = 0;
    uint8_t flags = 0;
    int64_t tagSize = 0;
    int64_t framesStart = 0;
    int64_t tagEnd = 0;
    int64_t tagOffset = 0;
    int64_t fileSize = 0; ///< size of the file when the header was read; tagEnd never lies beyond it
};

/// Opens the tag at (path, offset) with the reader of its version (2.2, 2.3, else 2.4). The caller owns the
/// result and deletes it; null when the file cannot be opened or holds no "ID3" header at the offset.
CID3v2Read* createId3v2Read(const std::wstring& path, int64_t offset);

#pragma once
// The 128-byte ID3v1 trailer of a file and its fields as trimmed 8-bit texts; the ID3v1 genre list.
#include <cstddef>
#include <cstdint>

class CID3v1
{
public:
    static constexpr int kTrailerSize = 128;
    static constexpr int kGenreCount = 126;

    CID3v1();
    virtual ~CID3v1();

    /// Zeroes the record.
    void reset();
    /// Copies 128 bytes that begin with "TAG" into the record (true); otherwise zeroes it (false).
    bool parse(const uint8_t* bytes);

    // Each getter writes a terminated text of at most size - 1 bytes and returns its length.
    size_t getTitle(char* buffer, size_t size) const;
    size_t getArtist(char* buffer, size_t size) const;
    size_t getAlbum(char* buffer, size_t size) const;
    /// "YYYY-  -" for a four-character year, else "    -  -" (trailing blanks removed).
    size_t getDate(char* buffer, size_t size) const;
    /// The ID3v1.1 track number as decimal text; empty for ID3v1.0 trailers and track 0.
    size_t getTrack(char* buffer, size_t size) const;
    /// The genre name; empty for a genre byte above 125.
    size_t getGenre(char* buffer, size_t size) const;

    /// Genre name 0..125 of the ID3v1 list (with its common extension); null outside.
    static const char* getGenreName(int index);

protected:
    uint8_t record[kTrailerSize];
};

#pragma once
// The descriptive texts of one audio input: 27 wide strings at fixed indexes.
#include <array>
#include <string>

class CID3v2Read;

/// Indexes of the fields of a MetadataTag.
enum MetadataTagField : int {
    kMetaTitle = 0,
    kMetaArtist = 1,
    kMetaAlbum = 2,
    kMetaGenre = 3,
    kMetaCompilation = 4,
    kMetaLocation = 5,
    kMetaDate = 6, ///< "YYYY-MM-DD", unknown parts blank; initially "    -  -  "
    kMetaTime = 7, ///< "hh:mm:ss", unknown parts blank; initially "  :  :  "
    kMetaArtworkPath = 8,
    kMetaComment = 9, ///< comment or encoder
    kMetaAlbumArtist = 10,
    kMetaSortAlbum = 11,
    kMetaSortTitle = 12,
    kMetaSortAlbumArtist = 13,
    kMetaSortArtist = 14,
    kMetaTrack = 15,
    kMetaDisc = 16,
    kMetaTrackGain = 17,
    kMetaTrackPeak = 18,
    kMetaAlbumGain = 19,
    kMetaAlbumPeak = 20,
    kMetaIsrc = 21,
    kMetaPublisher = 22,
    kMetaPublisherUrl = 23,
    kMetaComposer = 24,
    kMetaSortComposer = 25,
    kMetaYear = 26,
    kMetaFieldCount = 27
};

class MetadataTag
{
public:
    static constexpr int kFieldCount = kMetaFieldCount;
    /// The blank masks of an unknown date and time.
    static const wchar_t* const kBlankDate; // "    -  -  "
    static const wchar_t* const kBlankTime; // "  :  :  "

    MetadataTag();
    virtual ~MetadataTag();
    MetadataTag(const MetadataTag&) = default;
    MetadataTag& operator=(const MetadataTag&) = default;

    /// Empties every field, then restores the date and time masks.
    void clear();
    /// Replaces a field; with trim, trailing blanks (U+0020) are removed. Indexes outside 0..26 are ignored.
    void setField(int index, const std::wstring& text, bool trim);
    /// Sets a field from 8-bit (Latin-1) text, keeping at most its first 32 characters.
    void setFieldFromText(int index, const char* text, bool trim);
    /// False when the date has fewer than 4 characters or its leading integer is negative.
    bool isDateValid() const;
    /// Copies the frames of an ID3v2 tag into the fields (missing frames leave their field as it was).
    void setFromTagReader(CID3v2Read& reader);
    /// Field 23 from the publisher web page frame of a version 2.3 or 2.4 reader; null does nothing.
    void setFieldFromTagReader(CID3v2Read* reader);

    /// The field at an index (an empty text for an index outside 0..26).
    const std::wstring& getField(int index) const;

    /// The fields, read directly by index.
    std::array<std::wstring, kFieldCount> fields;
};

#pragma once
// The per-song record shared by the library, the playback host and the screens: format numbers and length,
// format name, 28 indexed text fields, file path, marker times and the song structure that says which file
// segments make up the song. Built from an opened file reader, copied freely, refreshed by opening its song
// structure through a song reader.
#include "engine/foundation/input/CMarker.h"
#include "engine/foundation/song/CPlaylistSong.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <string>

class CAudioFileReadBase;
class CAudioPlayerInput;
class CSongRead;

namespace Melvane
{

/// Index of a text field of TrackInfo.
enum TrackInfoField : int {
    kFieldUnused = 0,
    kFieldTitle = 1,
    kFieldArtist = 2,
    kFieldAlbum = 3,
    kFieldGenre = 4,
    kFieldLocation = 5,
    kFieldYear = 6,    ///< characters 0-3 of the tag's date
    kFieldMonth = 7,   ///< characters 5-6 of the date
    kFieldDay = 8,     ///< characters 8-9 of the date
    kFieldHour = 9,    ///< characters 0-1 of the tag's time
    kFieldMinute = 10, ///< characters 3-4 of the time
    kFieldSecond = 11, ///< characters 6-7 of the time
    kFieldAlbumArtist = 12,
    kFieldSortAlbum = 13,
    kFieldSortTitle = 14,
    kFieldSortAlbumArtist = 15,
    kFieldSortArtist = 16,
    kFieldTrackNumber = 17, ///< track text before the first "/"
    kFieldTrackTotal = 18,  ///< track text after the first "/"
    kFieldDiscNumber = 19,
    kFieldDiscTotal = 20,
    kFieldIsrc = 21,
    kFieldPublisher = 22,
    kFieldPublisherUrl = 23,
    kFieldCompilation = 24,
    kFieldComposer = 25,
    kFieldSortComposer = 26,
    kFieldYearText = 27,
    kFieldCount = 28
};

class TrackInfo
{
public:
    /// Builds the record from an opened reader: one section of one track of one file segment (the reader's
    /// play range), the reader's format numbers, markers and tags. valid is true.
    explicit TrackInfo(CAudioFileReadBase& reader);
    virtual ~TrackInfo();
    /// Copies every member; the song structure deeply.
    TrackInfo(const TrackInfo& other);
    TrackInfo& operator=(const TrackInfo& other);

    /// Opens the song structure with the reader (which stays open for playing) and, on success, refreshes the
    /// format numbers and length from it. Texts, file path, markers and structure stay. Returns valid.
    bool updateFromSongRead(CSongRead& reader);
    /// Takes the format numbers and length from a song reader that already holds this record's song open (so
    /// its files are not opened again); valid becomes true.
    void updateFromOpenSong(CSongRead& reader);
    /// updateFromSongRead with a temporary song reader, closed afterwards.
    bool refresh();
    /// A copy of text field 0..27; the empty text for any other index.
    juce::String getField(int index) const;
    /// Adds a marker time in seconds; false when one within the same millisecond is already there.
    bool addMarker(double seconds);
    /// (hours x 60 + minutes) x 60 + seconds.
    double getLengthSeconds() const;
    /// True when other exists, both are valid, this is not compressed (unless allowed), and format name,
    /// sample rate, bits per sample and channel count are equal.
    bool isSameFormat(const TrackInfo* other, bool allowCompressed) const;
    /// Takes the input's marker frames (into the song structure and, as seconds, into markers) and its tag
    /// texts into the fields.
    void importTags(CAudioPlayerInput& input);
    /// Stores a text field: full-width forms made ASCII where the whole text allows it, then composed
    /// (NFC). Indexes outside 0..27 are ignored.
    void setField(int index, const std::wstring& text);

    bool valid = false;
    uint32_t bitsPerSample = 0;
    float sampleRate = 0.0f;
    uint32_t channelCount = 0;
    int32_t hours = 0;
    int32_t minutes = 0;
    float seconds = 0.0f;
    bool compressed = false;
    juce::String formatName;
    CPlaylistSong song;
    bool lossless = false;
    bool variableBitRate = false;
    uint64_t frameCount = 0;
    uint32_t bitRate = 0;
    CMarker markers;
    std::array<juce::String, kFieldCount> fields;
    juce::String filePath;

private:
    void copyFrom(const TrackInfo& other);
    /// Stores text unchanged (date, time and number parts).
    void setFieldAsIs(int index, const std::wstring& text);
};

} // namespace Melvane

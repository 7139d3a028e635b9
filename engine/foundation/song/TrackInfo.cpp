/*
 * Builds a song record from an opened file reader and later brings its format numbers up to date
 * from the song structure it holds. The constructor writes one file segment into song, takes the
 * format numbers, then calls importTags, which needs the sample rate already set to turn marker
 * frames into seconds. Tag texts reach fields by two routes: setField normalises whole texts,
 * while setFieldAsIs stores the pieces cut from date, time, track and disc. An update through a
 * CSongRead replaces the numbers and leaves texts, markers and structure alone.
 */
#include "engine/foundation/song/TrackInfo.h"

#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/song/CSongRead.h"
#include "engine/foundation/util/TextHelpers.h"
#include "platform/text/PrecomposedUnicode.h"

#include <sys/stat.h>

#include <vector>

namespace Melvane
{

namespace
{

juce::String toJuceString(const std::wstring& text)
{
    return juce::String(text.c_str());
}

// The substring [start, end) of text: empty when it starts beyond the end, cut short when it reaches beyond.
std::wstring part(const std::wstring& text, size_t start, size_t end)
{
    // substr throws when the start lies beyond the end of the text, so short texts are answered
    // here: part("2004", 5, 7) is empty.
    if (start >= text.size())
        return {};
    // end must not be below start, because the unsigned difference would wrap and take the whole
    // rest of the text.
    return text.substr(start, end - start);
}

// The path in composed form when that form names the same file; otherwise the path as given. On file systems
// that keep names byte for byte, a file named in decomposed form is only found under that name.
std::wstring composedPathOfSameFile(const std::wstring& path)
{
    // An accented letter may be stored as one code point or as a base letter plus a combining
    // mark; both look alike but differ byte for byte.
    const std::wstring composed = platformtext::convertToPrecomposedUnicode(path);
    if (composed == path)
        return path;
    struct stat given {
    };
    struct stat normalised {
    };
    if (::stat(wideToUtf8String(path).c_str(), &given) != 0)
        return composed; // nothing to keep reachable
    // Equal device and inode numbers prove that both spellings reach one file. If the composed
    // name is missing or belongs to another file, the given spelling has to stay, or the song
    // would lose its file.
    if (::stat(wideToUtf8String(composed).c_str(), &normalised) == 0 && given.st_dev == normalised.st_dev &&
        given.st_ino == normalised.st_ino)
        return composed;
    return path;
}

// Text fields filled from a whole tag field: (record index, tag index).
struct FieldSource {
    int field;
    int tag;
};

// Date and time parts and the track and disc numbers are absent here because importTags cuts them
// out of longer texts. kFieldYearText takes the whole year field, whereas kFieldYear comes from
// the date.
constexpr FieldSource kWholeFields[] = {
    {kFieldTitle, kMetaTitle},
    {kFieldArtist, kMetaArtist},
    {kFieldAlbum, kMetaAlbum},
    {kFieldGenre, kMetaGenre},
    {kFieldLocation, kMetaLocation},
    {kFieldAlbumArtist, kMetaAlbumArtist},
    {kFieldSortAlbum, kMetaSortAlbum},
    {kFieldSortTitle, kMetaSortTitle},
    {kFieldSortAlbumArtist, kMetaSortAlbumArtist},
    {kFieldSortArtist, kMetaSortArtist},
    {kFieldIsrc, kMetaIsrc},
    {kFieldPublisher, kMetaPublisher},
    {kFieldPublisherUrl, kMetaPublisherUrl},
    {kFieldCompilation, kMetaCompilation},
    {kFieldComposer, kMetaComposer},
    {kFieldSortComposer, kMetaSortComposer},
    {kFieldYearText, kMetaYear},
};

} // namespace

TrackInfo::TrackInfo(CAudioFileReadBase& reader)
{
    CAudioPlayerInput& input = reader;
    CPlaylistFile* file = song.addSection()->addTrack()->addFile();
    const int64_t start = reader.getPlayRangeStart();
    // The segment end is exclusive and absolute within the file: a play range starting at frame
    // 44100 with 88200 frames is stored as 44100 to 132300.
    file->set(composedPathOfSameFile(reader.getPath()), static_cast<uint64_t>(start),
              static_cast<uint64_t>(start + input.getFrameCount()), static_cast<uint32_t>(reader.getFileId()));

    valid = true;
    bitsPerSample = input.getBitsPerSample();
    sampleRate = static_cast<float>(input.getSampleRate());
    channelCount = input.getChannelCount();
    frameCount = static_cast<uint64_t>(input.getFrameCount());
    input.getLengthHms(hours, minutes, seconds);
    compressed = input.isCompressed();
    lossless = input.isLossless();
    variableBitRate = input.isVariableBitRate();
    bitRate = static_cast<uint32_t>(input.getBitRate());
    const char* name = reader.getFormatName();
    formatName = juce::String(name != nullptr ? name : "");
    // Must come after sampleRate is set; with the rate still 0 no marker times would be added.
    importTags(input);
}

TrackInfo::~TrackInfo() = default;

TrackInfo::TrackInfo(const TrackInfo& other)
{
    copyFrom(other);
}

TrackInfo& TrackInfo::operator=(const TrackInfo& other)
{
    if (&other != this)
        copyFrom(other);
    return *this;
}

// Shared by the copy constructor and the assignment. A member added to the class must be added
// here too, or copies silently keep its default or old value.
void TrackInfo::copyFrom(const TrackInfo& other)
{
    valid = other.valid;
    bitsPerSample = other.bitsPerSample;
    sampleRate = other.sampleRate;
    channelCount = other.channelCount;
    hours = other.hours;
    minutes = other.minutes;
    seconds = other.seconds;
    compressed = other.compressed;
    formatName = other.formatName;
    song.assign(other.song);
    lossless = other.lossless;
    variableBitRate = other.variableBitRate;
    frameCount = other.frameCount;
    bitRate = other.bitRate;
    markers.assign(other.markers);
    fields = other.fields;
    filePath = other.filePath;
}

void TrackInfo::importTags(CAudioPlayerInput& input)
{
    const std::vector<int64_t>& frames = input.getMarkerFrames();
    // The song keeps the exact frames, while markers holds seconds: frame 66150 at 44100 Hz
    // becomes 1.5. Since markers refuses a second time within the same millisecond, it can hold
    // fewer entries than markerFrames.
    song.markerFrames.assign(frames.begin(), frames.end());
    // Without a rate the frames have no time.
    if (sampleRate > 0.0f)
        for (const int64_t frame : frames)
            markers.add(static_cast<double>(frame) / static_cast<double>(sampleRate));

    const MetadataTag& tag = input.getMetadataTag();
    for (const FieldSource& source : kWholeFields)
        setField(source.field, tag.getField(source.tag));

    const std::wstring& date = tag.getField(kMetaDate);
    // With the date "2004-05-17" the parts are "2004", "05" and "17"; a date of just "2004" leaves
    // month and day empty.
    setFieldAsIs(kFieldYear, part(date, 0, 4));
    setFieldAsIs(kFieldMonth, part(date, 5, 7));
    setFieldAsIs(kFieldDay, part(date, 8, 10));
    const std::wstring& time = tag.getField(kMetaTime);
    setFieldAsIs(kFieldHour, part(time, 0, 2));
    setFieldAsIs(kFieldMinute, part(time, 3, 5));
    setFieldAsIs(kFieldSecond, part(time, 6, 8));

    // "3/12" gives number "3" and total "12". Without a slash the total is emptied, so a value
    // from an earlier import does not linger. Only the first slash splits: "3/12/1" gives the
    // total "12/1".
    const auto splitNumber = [this](const std::wstring& text, int numberField, int totalField) {
        const size_t slash = text.find(L'/');
        if (slash == std::wstring::npos) {
            setFieldAsIs(numberField, text);
            setFieldAsIs(totalField, {});
        } else {
            setFieldAsIs(numberField, text.substr(0, slash));
            setFieldAsIs(totalField, text.substr(slash + 1));
        }
    };
    splitNumber(tag.getField(kMetaTrack), kFieldTrackNumber, kFieldTrackTotal);
    splitNumber(tag.getField(kMetaDisc), kFieldDiscNumber, kFieldDiscTotal);

    // filePath receives the tag's artwork path; the path of the audio file itself is kept in the
    // song's file segment.
    filePath = toJuceString(tag.getField(kMetaArtworkPath));
}

void TrackInfo::setField(int index, const std::wstring& text)
{
    if (index < 0 || index >= kFieldCount)
        return;
    // One element more than the text leaves room for a terminating zero; the returned length then
    // decides how much is composed.
    std::vector<wchar_t> mapped(text.size() + 1, 0);
    const size_t length = normalizeFullWidth(text.c_str(), mapped.data(), index == kFieldUnused);
    const std::wstring composed = platformtext::convertToPrecomposedUnicode(std::wstring(mapped.data(), length));
    fields[static_cast<size_t>(index)] = toJuceString(composed);
}

void TrackInfo::setFieldAsIs(int index, const std::wstring& text)
{
    if (index < 0 || index >= kFieldCount)
        return;
    fields[static_cast<size_t>(index)] = toJuceString(text);
}

juce::String TrackInfo::getField(int index) const
{
    if (index < 0 || index >= kFieldCount)
        return {};
    return fields[static_cast<size_t>(index)];
}

bool TrackInfo::addMarker(double time)
{
    return markers.add(time);
}

double TrackInfo::getLengthSeconds() const
{
    return (static_cast<double>(hours) * 60.0 + static_cast<double>(minutes)) * 60.0 + static_cast<double>(seconds);
}

bool TrackInfo::isSameFormat(const TrackInfo* other, bool allowCompressed) const
{
    if (other == nullptr || !valid || !other->valid)
        return false;
    if (compressed && !allowCompressed)
        return false;
    // Comparing the float rates with == is reliable because they come from integers, which a float
    // holds exactly up to 16777216.
    return formatName == other->formatName && sampleRate == other->sampleRate &&
           bitsPerSample == other->bitsPerSample && channelCount == other->channelCount;
}

bool TrackInfo::updateFromSongRead(CSongRead& reader)
{
    // A failed open clears valid but leaves the earlier numbers in place, so valid has to be
    // checked before they are used.
    valid = reader.open(song, false);
    if (!valid)
        return false;
    updateFromOpenSong(reader);
    return valid;
}

void TrackInfo::updateFromOpenSong(CSongRead& reader)
{
    valid = true;
    bitsPerSample = reader.getBitsPerSample();
    sampleRate = static_cast<float>(reader.getSampleRate());
    channelCount = reader.getChannelCount();
    reader.getLengthHms(hours, minutes, seconds);
    compressed = reader.isCompressed();
    const char* name = reader.getFormatName();
    formatName = juce::String(name != nullptr ? name : "");
    lossless = reader.isLossless();
    variableBitRate = reader.isVariableBitRate();
    frameCount = static_cast<uint64_t>(reader.getFrameCount());
    bitRate = static_cast<uint32_t>(reader.getBitRate());
}

bool TrackInfo::refresh()
{
    // The reader lives only for this call, so the files it opened are not kept for playing.
    CSongRead reader;
    return updateFromSongRead(reader);
}

} // namespace Melvane

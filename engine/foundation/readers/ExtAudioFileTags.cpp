/*
 * Collects tags, artwork and decoded frames for readers that decode through the platform. The
 * import functions all write into one MetadataTag, and several fill only what is still empty, so
 * the order in which a reader calls them decides which source wins. For audio,
 * setInt32ClientFormat comes first: it fixes the sample layout and shapes the buffer list that
 * readPlatformFrames then points at the caller's planes on each read. That read also shortens the
 * shared length values when the decoder runs out early.
 */
#include "engine/foundation/readers/ExtAudioFileTags.h"

#include "engine/foundation/input/MetadataTag.h"
#include "engine/foundation/tags/CID3v1FileRead.h"
#include "engine/foundation/tags/CID3v2Read.h"
#include "engine/foundation/tags/CID3v2_3Read.h"
#include "engine/foundation/util/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace audiofile;

namespace extaudiotags
{

namespace
{

constexpr size_t kTagBufferSize = 1024;

std::string valueOf(const InfoDictionary& info, const char* key)
{
    const auto it = info.find(key);
    return it != info.end() ? it->second : std::string();
}

} // namespace

// UTF-8 never needs more wide characters than it has bytes, so size + 1 elements hold any text and
// its terminator. The result is built from a C string and therefore stops at the first zero
// character.
std::wstring wideFromUtf8(const std::string& text)
{
    std::vector<wchar_t> wide(text.size() + 1);
    utf8ToWide(text.c_str(), wide.data(), wide.size());
    return std::wstring(wide.data());
}

// Works on a copy, so the tag keeps its blanks. A blank mask such as "    -  -  " loses its two
// trailing blanks and then equals the literal below; a text of blanks alone becomes empty.
bool holdsNoDate(const MetadataTag& tag)
{
    std::wstring trimmed = tag.getField(kMetaDate);
    while (!trimmed.empty() && trimmed.back() == L' ')
        trimmed.pop_back();
    return trimmed.empty() || trimmed == L"    -  -";
}

// The first five fields are written even when their key is missing, with an empty text, so this
// belongs before the imports that fill empty fields: run later, it would write over their values.
void importInfoDictionary(MetadataTag& tag, const InfoDictionary& info)
{
    tag.setField(kMetaTitle, wideFromUtf8(valueOf(info, "title")), true);
    tag.setField(kMetaArtist, wideFromUtf8(valueOf(info, "artist")), true);
    tag.setField(kMetaAlbum, wideFromUtf8(valueOf(info, "album")), true);
    tag.setField(kMetaComment, wideFromUtf8(valueOf(info, "encoding application")), true);
    tag.setField(kMetaGenre, wideFromUtf8(valueOf(info, "genre")), true);
    // These three are written only when the dictionary has a text for them, so an earlier value
    // survives a missing key.
    const std::pair<const char*, int> optional[] = {
        {"composer", kMetaComposer}, {"year", kMetaYear}, {"track number", kMetaTrack}};
    for (const auto& [key, field] : optional)
        if (const std::string text = valueOf(info, key); !text.empty())
            tag.setField(field, wideFromUtf8(text), true);
}

// All getters share one buffer, so each text is copied into the tag before the next fetch. The
// size handed to them counts wide characters, not bytes.
void importId3v2Tag(MetadataTag& metadataTag, CID3v2Read& tag)
{
    std::vector<wchar_t> buffer(kTagBufferSize);
    using Getter = size_t (CID3v2Read::*)(wchar_t*, size_t);
    auto fetch = [&](Getter getter) -> size_t { return (tag.*getter)(buffer.data(), buffer.size()); };
    // The field is tested first, so the getter is not even called when a value is already held.
    auto setIfEmpty = [&](int field, Getter getter) {
        if (metadataTag.getField(field).empty() && fetch(getter) > 0)
            metadataTag.setField(field, std::wstring(buffer.data()), true);
    };
    // Replaces a value already held, but only when the getter reports a text; a frame that is
    // absent leaves the field alone.
    auto setIfPresent = [&](int field, Getter getter) {
        if (fetch(getter) > 0)
            metadataTag.setField(field, std::wstring(buffer.data()), true);
    };
    setIfEmpty(kMetaAlbum, &CID3v2Read::getAlbum);
    setIfEmpty(kMetaTitle, &CID3v2Read::getTitle);
    setIfEmpty(kMetaAlbumArtist, &CID3v2Read::getAlbumArtist);
    setIfEmpty(kMetaGenre, &CID3v2Read::getGenre);
    setIfEmpty(kMetaCompilation, &CID3v2Read::getCompilation);
    setIfEmpty(kMetaArtist, &CID3v2Read::getArtist);
    setIfEmpty(kMetaComment, &CID3v2Read::getEncoder);
    setIfEmpty(kMetaTrack, &CID3v2Read::getTrack);
    setIfEmpty(kMetaComposer, &CID3v2Read::getComposer);
    setIfEmpty(kMetaSortComposer, &CID3v2Read::getSortComposer);
    fetch(&CID3v2Read::getDate);
    metadataTag.setField(kMetaDate, std::wstring(buffer.data()), true);
    fetch(&CID3v2Read::getTime);
    metadataTag.setField(kMetaTime, std::wstring(buffer.data()), true);
    setIfPresent(kMetaDisc, &CID3v2Read::getDisc);
    setIfPresent(kMetaSortAlbum, &CID3v2Read::getSortAlbum);
    setIfPresent(kMetaSortTitle, &CID3v2Read::getSortTitle);
    setIfPresent(kMetaSortAlbumArtist, &CID3v2Read::getSortAlbumArtist);
    setIfPresent(kMetaSortArtist, &CID3v2Read::getSortArtist);
    setIfPresent(kMetaTrackGain, &CID3v2Read::getTrackGain);
    setIfPresent(kMetaTrackPeak, &CID3v2Read::getTrackPeak);
    setIfPresent(kMetaAlbumGain, &CID3v2Read::getAlbumGain);
    setIfPresent(kMetaAlbumPeak, &CID3v2Read::getAlbumPeak);
    // Only this reader type offers the two getters. For another type the cast gives null and both
    // fields stay as they are.
    if (auto* v23 = dynamic_cast<CID3v2_3Read*>(&tag)) {
        if (v23->getIsrc(buffer.data(), buffer.size()) > 0)
            metadataTag.setField(kMetaIsrc, std::wstring(buffer.data()), true);
        if (v23->getPublisher(buffer.data(), buffer.size()) > 0)
            metadataTag.setField(kMetaPublisher, std::wstring(buffer.data()), true);
    }
}

// Runs as a fallback: a field that already has a value is skipped before its getter is called.
// ID3v1 stores title, artist and album in at most 30 characters, so 32 bytes leave room for the
// terminator.
void importId3v1Tag(MetadataTag& metadataTag, CID3v1FileRead& tag)
{
    char buffer[32];
    using Getter = size_t (CID3v1::*)(char*, size_t) const;
    const std::pair<int, Getter> fields[] = {{kMetaTitle, &CID3v1::getTitle},
                                             {kMetaArtist, &CID3v1::getArtist},
                                             {kMetaAlbum, &CID3v1::getAlbum},
                                             {kMetaGenre, &CID3v1::getGenre},
                                             {kMetaTrack, &CID3v1::getTrack}};
    for (const auto& [field, getter] : fields) {
        if (!metadataTag.getField(field).empty())
            continue;
        (tag.*getter)(buffer, sizeof buffer);
        metadataTag.setFieldFromText(field, buffer, true);
    }
    // The date needs its own test because a blank mask is not an empty text and would pass for a
    // value in the loop above.
    if (holdsNoDate(metadataTag)) {
        tag.getDate(buffer, sizeof buffer);
        metadataTag.setFieldFromText(kMetaDate, buffer, true);
    }
}

void importRecordedDate(MetadataTag& tag, const InfoDictionary& info)
{
    if (holdsNoDate(tag))
        if (const std::string recorded = valueOf(info, "recorded date"); !recorded.empty())
            tag.setField(kMetaDate, wideFromUtf8(recorded), true);
}

// Leaves the buffer list untouched when the platform refuses the format, since the list is rebuilt
// only after the call succeeds.
bool setInt32ClientFormat(ExtAudioFileRef file, const StreamDescription& fileFormat, AudioBufferList& buffers)
{
    StreamDescription client;
    client.sampleRate = fileFormat.sampleRate;
    client.formatId = kFormatLinearPcm;
    client.formatFlags = kFlagIsSignedInteger | kFlagIsPacked | kFlagIsNonInterleaved; // 44
    // With non-interleaved data the byte counts describe a single channel: 32 bits are 4 bytes per
    // frame, for a stereo file as well as for a mono one.
    client.bytesPerPacket = 4;
    client.framesPerPacket = 1;
    client.bytesPerFrame = 4;
    client.channelsPerFrame = fileFormat.channelsPerFrame;
    client.bitsPerChannel = 32;
    if (extAudioFileSetClientDataFormat(file, client) != kNoErr)
        return false;
    buffers = AudioBufferList();
    // The limit keeps the loop inside the fixed buffer array. The data pointers stay null until
    // readPlatformFrames sets them.
    buffers.count = std::min(fileFormat.channelsPerFrame, AudioBufferList::kMaxBuffers);
    for (uint32_t c = 0; c < buffers.count; ++c)
        buffers.buffers[c] = AudioBuffer{1, 0, nullptr};
    return true;
}

// A call with a null buffer just asks for the size, so a caller can allocate and call again; the
// picture is fetched anew each time. For a 5000-byte picture and a size of 1000, 1000 bytes are
// copied and 5000 is returned.
int64_t copyAlbumArtwork(ExtAudioFileRef file, void* buffer, int64_t size)
{
    AudioFileId audio = nullptr;
    std::vector<uint8_t> data;
    if (file == nullptr || extAudioFileGetAudioFile(file, &audio) != kNoErr ||
        audioFileGetAlbumArtwork(audio, &data) != kNoErr)
        return 0;
    if (buffer != nullptr && size > 0)
        std::memcpy(buffer, data.data(),
                    static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(data.size()))));
    return static_cast<int64_t>(data.size());
}

int64_t readPlatformFrames(ExtAudioFileRef file, AudioBufferList& buffers, int32_t* const* planes, unsigned channels,
                           int64_t frames, int64_t offset, int64_t playStart, std::atomic<int64_t>& playEnd,
                           std::atomic<int64_t>& totalFrames)
{
    // One platform read takes at most 32 bits of bytes per buffer.
    const int64_t n = std::min<int64_t>(frames, 0x7FFFFFFF / 4);
    if (file == nullptr || n <= 0)
        return 0;
    for (unsigned c = 0; c < buffers.count && c < channels; ++c) {
        buffers.buffers[c].numberChannels = 1;
        // The limit above gives at most 536870911 frames, or 2147483644 bytes, so the cast to 32
        // bits loses nothing.
        buffers.buffers[c].dataByteSize = static_cast<uint32_t>(n * 4);
        buffers.buffers[c].data = planes[c] != nullptr ? planes[c] + offset : nullptr;
    }
    // Carries the wanted frames into the read and the delivered frames out of it.
    uint32_t count = static_cast<uint32_t>(n);
    if (extAudioFileRead(file, &count, &buffers) != kNoErr)
        return -1; // proves nothing about the length
    if (count == 0) {
        // The decoder ended before the frame count it reported (an estimated length): the data ends here.
        int64_t at = 0;
        // The end only ever moves back, and not before the start of the range, so the range length
        // cannot become negative.
        if (extAudioFileTell(file, &at) == kNoErr && at < playEnd) {
            const int64_t end = std::max(at, playStart);
            // This comparison must come before playEnd changes. With both at 1000 and the decoder
            // stopping at 990, both become 990; with a range ending at 500 of 1000 and a stop at
            // 480, only playEnd moves.
            if (playEnd == totalFrames)
                totalFrames = end;
            playEnd = end;
        }
    }
    return count;
}

} // namespace extaudiotags

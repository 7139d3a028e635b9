#include "engine/foundation/readers/CFlacFileRead.h"

#include "engine/foundation/readers/CFlacFrameReader.h"
#include "engine/foundation/util/TextHelpers.h"

#include <FLAC/metadata.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct VorbisKey {
    const char* key;
    int field;
};

const VorbisKey kVorbisKeys[] = {
    {"TITLE", kMetaTitle},
    {"ARTIST", kMetaArtist},
    {"ALBUM", kMetaAlbum},
    {"ALBUMARTIST", kMetaAlbumArtist},
    {"COMPOSER", kMetaComposer},
    {"GENRE", kMetaGenre},
    // As the ID3 frame TCMP and MP4's cpil: the library takes "1" for a compilation, any other value for none.
    {"COMPILATION", kMetaCompilation},
    {"TRACKNUMBER", kMetaTrack},
    {"DISCNUMBER", kMetaDisc},
    {"LOCATION", kMetaLocation},
    {"COMMENT", kMetaComment},
    {"DATE", kMetaDate},
    {"REPLAYGAIN_TRACK_GAIN", kMetaTrackGain},
    {"REPLAYGAIN_TRACK_PEAK", kMetaTrackPeak},
    {"REPLAYGAIN_ALBUM_GAIN", kMetaAlbumGain},
    {"REPLAYGAIN_ALBUM_PEAK", kMetaAlbumPeak},
};

int fieldForKey(const std::string& upperKey)
{
    for (const VorbisKey& k : kVorbisKeys)
        if (upperKey == k.key)
            return k.field;
    return -1;
}

// JUCE's FLAC format with our own frame reader in place of JUCE's, which hands its buffer whatever the frames
// say without comparing them with STREAMINFO, and narrows the decoder's 64-bit seek offsets.
class CheckedFlacFormat : public juce::FlacAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        auto reader = std::make_unique<CFlacFrameReader>(stream);
        if (reader->isOpen())
            return reader.release();
        if (!deleteStreamIfOpeningFails)
            reader->input = nullptr;
        return nullptr;
    }
};

// The first PICTURE block of the file (a copy the caller deletes), or null.
FLAC__StreamMetadata* findPictureBlock(const std::string& pathUtf8)
{
    FLAC__Metadata_SimpleIterator* iterator = FLAC__metadata_simple_iterator_new();
    if (iterator == nullptr)
        return nullptr;
    FLAC__StreamMetadata* picture = nullptr;
    if (FLAC__metadata_simple_iterator_init(iterator, pathUtf8.c_str(), true, true)) {
        do {
            if (FLAC__metadata_simple_iterator_get_block_type(iterator) == FLAC__METADATA_TYPE_PICTURE) {
                picture = FLAC__metadata_simple_iterator_get_block(iterator);
                break;
            }
        } while (FLAC__metadata_simple_iterator_next(iterator));
    }
    FLAC__metadata_simple_iterator_delete(iterator);
    return picture;
}

} // namespace

CFlacFileRead::CFlacFileRead() = default;

CFlacFileRead::~CFlacFileRead() = default;

const char* CFlacFileRead::getFormatName()
{
    return "FLAC";
}

juce::AudioFormat* CFlacFileRead::createFormat()
{
    return new CheckedFlacFormat();
}

bool CFlacFileRead::isCompressed()
{
    return true;
}

bool CFlacFileRead::isVariableBitRate()
{
    return true;
}

int64_t CFlacFileRead::decodedFrameCount(int64_t asked)
{
    const auto* frames = dynamic_cast<const CFlacFrameReader*>(reader.get());
    return frames != nullptr ? std::min(asked, frames->getLastReadDecodedCount()) : asked;
}

void CFlacFileRead::readTags()
{
    const std::string pathUtf8 = getPathUtf8();
    FLAC__StreamMetadata* tags = nullptr;
    if (FLAC__metadata_get_tags(pathUtf8.c_str(), &tags) && tags != nullptr) {
        const FLAC__StreamMetadata_VorbisComment& vc = tags->data.vorbis_comment;
        for (FLAC__uint32 i = 0; i < vc.num_comments; ++i) {
            const FLAC__StreamMetadata_VorbisComment_Entry& entry = vc.comments[i];
            if (entry.entry == nullptr)
                continue;
            // The text ends at the entry's length or its first zero byte.
            const char* text = reinterpret_cast<const char*>(entry.entry);
            const std::string comment(text, strnlen(text, entry.length));
            const size_t equals = comment.find('=');
            if (equals == std::string::npos)
                continue;
            std::string key = comment.substr(0, equals);
            for (char& ch : key)
                if (ch >= 'a' && ch <= 'z')
                    ch = static_cast<char>(ch - 'a' + 'A');
            const int field = fieldForKey(key);
            if (field < 0)
                continue;
            const std::string value = comment.substr(equals + 1);
            if (field == kMetaDate) {
                const std::string date = value.substr(0, 4) + "-  -  ";
                metadataTag.setFieldFromText(kMetaDate, date.c_str(), true);
            } else {
                std::vector<wchar_t> wide(value.size() + 1);
                utf8ToWide(value.c_str(), wide.data(), wide.size());
                metadataTag.setField(field, std::wstring(wide.data()), true);
            }
        }
        FLAC__metadata_object_delete(tags);
    }
    artworkSize = readArtwork(nullptr, 0);
    if (artworkSize != 0)
        metadataTag.setField(kMetaArtworkPath, getPath(), false);
}

int64_t CFlacFileRead::readArtwork(void* buffer, int64_t size)
{
    FLAC__StreamMetadata* block = findPictureBlock(getPathUtf8());
    if (block == nullptr)
        return 0;
    int64_t result = 0;
    const int64_t length = block->data.picture.data_length;
    // A side read: the tag record was filled at open and stays as it is.
    if (length != 0) {
        if (buffer == nullptr) {
            result = length;
        } else if (length <= size && block->data.picture.data != nullptr) {
            std::memcpy(buffer, block->data.picture.data, static_cast<size_t>(length));
            result = length;
        }
    }
    FLAC__metadata_object_delete(block);
    return result;
}

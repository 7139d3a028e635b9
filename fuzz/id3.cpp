// libFuzzer target for the ID3v2 and ID3v1 tag readers: the input is written to a private in-memory file,
// which the readers open like any tagged audio file, and every getter and the picture are asked for.
#include "engine/foundation/input/MetadataTag.h"
#include "engine/foundation/tags/CID3v1FileRead.h"
#include "engine/foundation/tags/CID3v2_4Read.h"

#include "fuzz/ReaderFuzzHarness.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace fuzzharness;

namespace
{

void exerciseV2(CID3v2Read& r)
{
    using Getter = size_t (CID3v2Read::*)(wchar_t*, size_t);
    static const Getter getters[] = {
        &CID3v2Read::getAlbum,           &CID3v2Read::getAlbumArtist, &CID3v2Read::getTitle,
        &CID3v2Read::getArtist,          &CID3v2Read::getComposer,    &CID3v2Read::getGuitarist,
        &CID3v2Read::getSortGuitarist,   &CID3v2Read::getEncoder,     &CID3v2Read::getBpm,
        &CID3v2Read::getContentGroup,    &CID3v2Read::getTrack,       &CID3v2Read::getDisc,
        &CID3v2Read::getCompilation,     &CID3v2Read::getSortArtist,  &CID3v2Read::getSortAlbum,
        &CID3v2Read::getSortAlbumArtist, &CID3v2Read::getSortTitle,   &CID3v2Read::getSortComposer,
        &CID3v2Read::getGenre,           &CID3v2Read::getYear,        &CID3v2Read::getDateFrame,
        &CID3v2Read::getTimeFrame,       &CID3v2Read::getDate,        &CID3v2Read::getTime,
        &CID3v2Read::getTrackGain,       &CID3v2Read::getAlbumGain,   &CID3v2Read::getTrackPeak,
        &CID3v2Read::getAlbumPeak};
    wchar_t buffer[1024];
    wchar_t small[3];
    for (Getter g : getters) {
        (r.*g)(buffer, 1024);
        (r.*g)(small, 3);
    }
    if (auto* later = dynamic_cast<CID3v2_3Read*>(&r)) {
        later->getPublisher(buffer, 1024);
        later->getIsrc(buffer, 1024);
        later->getFileUrl(buffer, 1024);
        later->getArtistUrl(buffer, 1024);
        later->getPublisherUrl(small, 3);
    }
    const int64_t size = r.getAttachedPicture(nullptr, 0);
    if (size > 0) {
        std::vector<uint8_t> picture(static_cast<size_t>(size));
        r.getAttachedPicture(picture.data(), size);
        r.getAttachedPicture(picture.data(), size - 1);
    }
    MetadataTag tag;
    tag.setFromTagReader(r);
    tag.setFieldFromTagReader(&r);
    (void)tag.isDateValid();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring& path = writeInput("fuzz-id3", data, size);

    // The tag at the start, and at an offset named by the first byte (as inside an AIFF or DSF file).
    const int64_t offsets[] = {0, size > 0 ? static_cast<int64_t>(data[0] % 64) : 0};
    for (int64_t offset : offsets) {
        std::unique_ptr<CID3v2Read> reader(createId3v2Read(path, offset));
        if (reader)
            exerciseV2(*reader);
    }

    CID3v1FileRead v1;
    if (v1.read(path) == 0) {
        char text[32];
        v1.getTitle(text, sizeof(text));
        v1.getArtist(text, sizeof(text));
        v1.getAlbum(text, sizeof(text));
        v1.getDate(text, sizeof(text));
        v1.getTrack(text, sizeof(text));
        v1.getGenre(text, 4);
    }
    return 0;
}

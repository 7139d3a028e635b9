/*
 * Stores the descriptive texts in an indexed array and fills them from narrow text or an ID3v2
 * reader. Both of those paths end in setField, which checks the index and trims. A tag frame that
 * yields no text leaves its field alone, so several sources can be applied in turn, each
 * overwriting just what it supplies. Date and time rest on blank masks instead of empty texts.
 */
#include "engine/foundation/input/MetadataTag.h"

#include "engine/foundation/tags/CID3v2_3Read.h"
#include "engine/foundation/util/TextHelpers.h"

#include <cwctype>

const wchar_t* const MetadataTag::kBlankDate = L"    -  -  ";
const wchar_t* const MetadataTag::kBlankTime = L"  :  :  ";

namespace
{

// Counted in wide characters, not bytes.
constexpr size_t kTagBufferSize = 1024;
// 8-bit texts keep at most this many characters.
constexpr size_t kMaxTextChars = 32;

void trimTrailingBlanks(std::wstring& text)
{
    // A text of blanks alone has no last character to keep and is emptied.
    const size_t last = text.find_last_not_of(L' ');
    text.erase(last == std::wstring::npos ? 0 : last + 1);
}

} // namespace

MetadataTag::MetadataTag()
{
    // Assigned directly, because trimming would cut the trailing blanks and shorten the mask from
    // 10 characters to 8.
    fields[kMetaDate] = kBlankDate;
    fields[kMetaTime] = kBlankTime;
}

MetadataTag::~MetadataTag() = default;

void MetadataTag::clear()
{
    for (auto& field : fields)
        field.clear();
    fields[kMetaDate] = kBlankDate;
    fields[kMetaTime] = kBlankTime;
}

void MetadataTag::setField(int index, const std::wstring& text, bool trim)
{
    if (index < 0 || index >= kFieldCount)
        return;
    std::wstring value = text;
    if (trim)
        trimTrailingBlanks(value);
    fields[static_cast<size_t>(index)] = std::move(value);
}

void MetadataTag::setFieldFromText(int index, const char* text, bool trim)
{
    // Zero-filled with one place beyond the limit for the terminator. A null text therefore leaves
    // an empty string, and the field is emptied rather than kept.
    wchar_t wide[kMaxTextChars + 1] = {};
    if (text != nullptr)
        latin1ToWide(text, wide, kMaxTextChars + 1);
    setField(index, wide, trim);
}

bool MetadataTag::isDateValid() const
{
    const std::wstring& date = fields[kMetaDate];
    // The blank mask passes as valid: it has 10 characters, its first dash is taken as a minus
    // sign, and no digit follows.
    if (date.size() < 4)
        return false;
    // The leading integer: white space skipped, an optional sign, then digits; no digits give 0.
    size_t i = 0;
    while (i < date.size() && std::iswspace(static_cast<wint_t>(date[i])))
        ++i;
    bool negative = false;
    if (i < date.size() && (date[i] == L'+' || date[i] == L'-')) {
        negative = date[i] == L'-';
        ++i;
    }
    bool anyDigitAboveZero = false;
    while (i < date.size() && date[i] >= L'0' && date[i] <= L'9') {
        if (date[i] != L'0')
            anyDigitAboveZero = true;
        ++i;
    }
    // A minus sign counts only before a nonzero number: "-001" is invalid, while "-000" is valid.
    return !(negative && anyDigitAboveZero);
}

const std::wstring& MetadataTag::getField(int index) const
{
    // Static, so that the reference stays valid after the return.
    static const std::wstring empty;
    if (index < 0 || index >= kFieldCount)
        return empty;
    return fields[static_cast<size_t>(index)];
}

void MetadataTag::setFromTagReader(CID3v2Read& reader)
{
    using Getter = size_t (CID3v2Read::*)(wchar_t*, size_t);
    struct Step {
        Getter getter;
        int field;
    };
    // Each row pairs a reader method with the field it fills, so one loop serves them all. The
    // encoder text goes to the comment field.
    static const Step steps[] = {
        {&CID3v2Read::getAlbum, kMetaAlbum},
        {&CID3v2Read::getArtist, kMetaArtist},
        {&CID3v2Read::getTitle, kMetaTitle},
        {&CID3v2Read::getGenre, kMetaGenre},
        {&CID3v2Read::getCompilation, kMetaCompilation},
        {&CID3v2Read::getComposer, kMetaComposer},
        {&CID3v2Read::getSortComposer, kMetaSortComposer},
        {&CID3v2Read::getEncoder, kMetaComment},
        {&CID3v2Read::getDate, kMetaDate},
        {&CID3v2Read::getTime, kMetaTime},
        {&CID3v2Read::getAlbumArtist, kMetaAlbumArtist},
        {&CID3v2Read::getTrack, kMetaTrack},
        {&CID3v2Read::getDisc, kMetaDisc},
        {&CID3v2Read::getSortAlbum, kMetaSortAlbum},
        {&CID3v2Read::getSortTitle, kMetaSortTitle},
        {&CID3v2Read::getSortAlbumArtist, kMetaSortAlbumArtist},
        {&CID3v2Read::getSortArtist, kMetaSortArtist},
        {&CID3v2Read::getTrackGain, kMetaTrackGain},
        {&CID3v2Read::getTrackPeak, kMetaTrackPeak},
        {&CID3v2Read::getAlbumGain, kMetaAlbumGain},
        {&CID3v2Read::getAlbumPeak, kMetaAlbumPeak},
    };
    std::wstring buffer(kTagBufferSize, L'\0');
    for (const Step& step : steps) {
        // The returned length sets how much is copied, so text left in the shared buffer by a
        // longer earlier frame cannot leak into this field.
        const size_t length = (reader.*step.getter)(buffer.data(), kTagBufferSize);
        if (length > 0)
            setField(step.field, std::wstring(buffer.data(), length), true);
    }
    // The cast gives null for a reader of another type, which then leaves the ISRC and publisher
    // fields as they were.
    if (auto* later = dynamic_cast<CID3v2_3Read*>(&reader)) {
        size_t length = later->getIsrc(buffer.data(), kTagBufferSize);
        if (length > 0)
            setField(kMetaIsrc, std::wstring(buffer.data(), length), true);
        length = later->getPublisher(buffer.data(), kTagBufferSize);
        if (length > 0)
            setField(kMetaPublisher, std::wstring(buffer.data(), length), true);
    }
}

void MetadataTag::setFieldFromTagReader(CID3v2Read* reader)
{
    // Casting a null pointer gives null, so the one test below covers both a missing reader and
    // one of another type.
    auto* later = dynamic_cast<CID3v2_3Read*>(reader);
    if (later == nullptr)
        return;
    std::wstring buffer(kTagBufferSize, L'\0');
    const size_t length = later->getPublisherUrl(buffer.data(), kTagBufferSize);
    if (length > 0)
        setField(kMetaPublisherUrl, std::wstring(buffer.data(), length), true);
}

/*
 * Checks a record of wide-text metadata fields addressed by index, in which date and time start as
 * blank masks and the other fields start empty. Text enters either as wide strings, with optional
 * trimming of trailing blanks, or as narrow Latin-1 text that is cut and cleaned on the way.
 * Clearing brings back the starting state, and indexes outside the record are ignored on writing
 * and read as empty.
 */
#include "engine/foundation/input/MetadataTag.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <string>

TEST(MetadataTag, NewRecordHoldsTheMasksAndIsValid)
{
    MetadataTag tag;
    EXPECT_EQ(tag.fields[kMetaDate], L"    -  -  ");
    EXPECT_EQ(tag.fields[kMetaTime], L"  :  :  ");
    EXPECT_TRUE(tag.isDateValid());
    for (int i = 0; i < MetadataTag::kFieldCount; ++i) {
        if (i != kMetaDate && i != kMetaTime) {
            EXPECT_TRUE(tag.getField(i).empty()) << i;
        }
    }
    EXPECT_EQ(MetadataTag::kFieldCount, 27);
}

namespace
{

struct DateCase {
    const wchar_t* date;
    bool valid;
};

class MetadataTagDate : public ::testing::TestWithParam<DateCase>
{
};

} // namespace

TEST_P(MetadataTagDate, IsDateValid)
{
    MetadataTag tag;
    tag.setField(kMetaDate, GetParam().date, false);
    EXPECT_EQ(tag.isDateValid(), GetParam().valid) << '"' << std::wstring(GetParam().date).size() << '"';
}

// In these rows a text under four characters or one starting with a minus sign is refused. The
// check is not a calendar check: "abcd" and the untouched mask both pass.
INSTANTIATE_TEST_SUITE_P(
    Table, MetadataTagDate,
    ::testing::Values(DateCase{L"1998-03-  ", true}, DateCase{L"-5", false}, DateCase{L"-123", false},
                      DateCase{L"    -  -  ", true}, DateCase{L"    -  -", true}, DateCase{L"", false},
                      DateCase{L"199", false}, DateCase{L"abcd", true}, DateCase{L"  -0-", true},
                      DateCase{L" +12-", true}, DateCase{L"-0001-01-01", false}, DateCase{L"2024-12-31", true}),
    [](const ::testing::TestParamInfo<DateCase>& info) {
        const auto& c = info.param;
        return testsupport::paramName(info.index, {testsupport::asciiOf(c.date), c.valid ? "Valid" : "Invalid"});
    });

TEST(MetadataTag, SetFieldTrimsOnlyTrailingBlanks)
{
    MetadataTag tag;
    tag.setField(kMetaArtist, L"  AB  ", true);
    EXPECT_EQ(tag.fields[kMetaArtist], L"  AB");
    tag.setField(kMetaArtist, L"  AB  ", false);
    EXPECT_EQ(tag.fields[kMetaArtist], L"  AB  ");
    // Only U+0020 counts as a blank.
    tag.setField(kMetaTitle, L"X\t\u3000 ", true);
    EXPECT_EQ(tag.fields[kMetaTitle], L"X\t\u3000");
    tag.setField(kMetaTitle, L"   ", true);
    EXPECT_EQ(tag.fields[kMetaTitle], L"");
}

TEST(MetadataTag, SetFieldIgnoresIndexesOutsideTheRecord)
{
    MetadataTag tag;
    tag.setField(-1, L"x", false);
    // The record has 27 fields, so 27 is the first index past the end.
    tag.setField(27, L"x", false);
    tag.setFieldFromText(100, "x", false);
    for (int i = 0; i < MetadataTag::kFieldCount; ++i)
        EXPECT_NE(tag.getField(i), L"x");
    EXPECT_TRUE(tag.getField(27).empty());
}

TEST(MetadataTag, SetFieldFromTextKeeps32Latin1Characters)
{
    MetadataTag tag;
    // These are 40 characters: 10 digits, 26 small letters and 4 capitals. Keeping 32 leaves the
    // digits and 22 letters, which ends at 'v'.
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    tag.setFieldFromText(kMetaTitle, forty.c_str(), true);
    EXPECT_EQ(tag.fields[kMetaTitle], L"0123456789abcdefghijklmnopqrstuv");
    // Latin-1 bytes become the code points of the same value; control bytes become '_'.
    tag.setFieldFromText(kMetaAlbum, "Caf\xE9\x09X  ", true);
    EXPECT_EQ(tag.fields[kMetaAlbum], L"Caf\u00E9_X");
    // A null text empties the field, unlike a null tag reader, which leaves the fields as they
    // are.
    tag.setFieldFromText(kMetaAlbum, nullptr, true);
    EXPECT_EQ(tag.fields[kMetaAlbum], L"");
}

TEST(MetadataTag, ClearRestoresExactlyTheMasks)
{
    MetadataTag tag;
    // Each field gets a visible value first, so one that clear missed would show up below.
    for (int i = 0; i < MetadataTag::kFieldCount; ++i)
        tag.setField(i, L"value " + std::to_wstring(i), false);
    tag.clear();
    for (int i = 0; i < MetadataTag::kFieldCount; ++i) {
        if (i == kMetaDate)
            EXPECT_EQ(tag.getField(i), L"    -  -  ");
        else if (i == kMetaTime)
            EXPECT_EQ(tag.getField(i), L"  :  :  ");
        else
            EXPECT_TRUE(tag.getField(i).empty()) << i;
    }
}

TEST(MetadataTag, SetFieldFromTagReaderIgnoresNull)
{
    MetadataTag tag;
    tag.setField(kMetaPublisherUrl, L"keep", false);
    tag.setFieldFromTagReader(nullptr);
    EXPECT_EQ(tag.fields[kMetaPublisherUrl], L"keep");
}

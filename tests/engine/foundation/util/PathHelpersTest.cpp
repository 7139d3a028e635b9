/*
 * Pins down how file names are taken apart and how a free name is found, along with the signature
 * checks for picture data and the optical disc query. The pure string and byte checks run from
 * tables or small arrays. The free-name tests work on real files in a temporary folder, where the
 * order of steps matters: a file created for one expectation changes the answer to the next. The
 * numbering rule tested for coreName is the one that shows up again in the paths from getGoodPath.
 */
#include "engine/foundation/util/PathHelpers.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(PathHelpers, GetPathExtension)
{
    struct Case {
        std::wstring path;
        std::wstring extension;
    };
    const Case cases[] = {
        {L"/x/a.b.flac", L"flac"},
        {L"/x/y.z/file", L""},
        {L".wav", L"wav"},
        {L"/music/.wav", L"wav"},
        {L"", L""},
        {L"song.DSF", L"DSF"},
        {L"/x/name.", L""},
        {L"/x/dir/", L""},
        {L"a/b", L""},
        {L"\u3042.m4a", L"m4a"},
        {L"/x.y/z.abc", L"abc"},
    };
    for (const auto& c : cases) {
        // Narrowing the wide path can garble a character such as U+3042, but this string only
        // labels a failure.
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        wchar_t dst[16];
        // The buffer starts with a non-zero character, so an empty result passes only if the call
        // writes the terminator.
        dst[0] = L'#';
        EXPECT_EQ(getPathExtension(c.path.c_str(), dst, 16), c.extension.size());
        EXPECT_EQ(std::wstring(dst), c.extension);
    }
}

TEST(PathHelpers, GetPathExtensionThatDoesNotFitIsEmpty)
{
    // Five slots hold four letters and the terminator. "flacs" would need six and gives an empty
    // result, not a shortened "flac" that could be taken for another type.
    wchar_t dst[5];
    EXPECT_EQ(getPathExtension(L"/x/a.flac", dst, 5), 4u);
    EXPECT_EQ(std::wstring(dst), L"flac");
    EXPECT_EQ(getPathExtension(L"/x/a.flacs", dst, 5), 0u);
    EXPECT_EQ(dst[0], 0);
    // A component far longer than any buffer is handled.
    const std::wstring longName = L"/x/" + std::wstring(5000, L'n') + L"." + std::wstring(3000, L'e');
    EXPECT_EQ(getPathExtension(longName.c_str(), dst, 5), 0u);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(getPathExtension(L"a.wav", dst, 0), 0u);
    EXPECT_EQ(getPathExtension(nullptr, dst, 5), 0u);
}

TEST(PathHelpers, PictureSignatures)
{
    // The bytes not listed are zero. The fourth byte must be 0xE0 or 0xE1, and at least 10 bytes
    // are required, so the same data fails with length 9.
    const uint8_t jpeg0[10] = {0xFF, 0xD8, 0xFF, 0xE0};
    const uint8_t jpeg1[12] = {0xFF, 0xD8, 0xFF, 0xE1};
    const uint8_t jpegOther[10] = {0xFF, 0xD8, 0xFF, 0xDB};
    EXPECT_TRUE(isJpegData(jpeg0, 10));
    EXPECT_TRUE(isJpegData(jpeg1, 12));
    EXPECT_FALSE(isJpegData(jpeg0, 9));
    EXPECT_FALSE(isJpegData(jpegOther, 10));

    const uint8_t png[4] = {0x89, 0x50, 0x4E, 0x47};
    // The first byte is not compared; only the letters PNG in places 1 to 3 count.
    const uint8_t pngAnyFirst[4] = {0x00, 'P', 'N', 'G'};
    EXPECT_TRUE(isPngData(png, 4));
    EXPECT_TRUE(isPngData(pngAnyFirst, 4));
    EXPECT_FALSE(isPngData(png, 3));
    EXPECT_FALSE(isPngData("xPNx", 4));
    EXPECT_FALSE(isPngData(nullptr, 0));
}

TEST(PathHelpers, OpticalDiscVolume)
{
    // The test machine has no optical disc mounted at these places.
    testsupport::TempDir dir;
    const std::wstring here = dir.path().wstring();
    EXPECT_FALSE(isOpticalDiscVolume(here.c_str()));
    EXPECT_FALSE(isOpticalDiscVolume(L"/"));
    EXPECT_FALSE(isOpticalDiscVolume(L"/no/such/path/anywhere"));
    EXPECT_FALSE(isOpticalDiscVolume(L""));
}

TEST(PathHelpers, CoreName)
{
    struct Case {
        std::string name;
        std::string core;
        long long number;
    };
    // The number returned is the next one to try: "Track - 07" gives 8, and a name without a " -
    // digits" ending gives 1. Only the last such ending is removed. The number stops at LLONG_MAX
    // instead of overflowing.
    const Case cases[] = {
        {"a", "a", 1},
        {"a - 1", "a", 2},
        {"Track - 07", "Track", 8},
        {"a - 1 - 2", "a - 1", 3},
        {"a-1", "a-1", 1},
        {"a - ", "a - ", 1},
        {"a - 1x", "a - 1x", 1},
        {" - 5", "", 6},
        {"a  - 3", "a ", 4},
        {"99 Luftballons", "99 Luftballons", 1},
        {"x - 99999999999999999999999", "x", LLONG_MAX},
        {"x - 9223372036854775806", "x", LLONG_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long long number = -1;
        EXPECT_EQ(coreName(c.name, number), c.core);
        EXPECT_EQ(number, c.number);
    }
}

namespace
{

void touch(const fs::path& p)
{
    // A failed ASSERT leaves only this helper; the calling test carries on and its later
    // expectations may fail as well.
    ASSERT_TRUE(testsupport::writeFile(p, "x", 1));
}

} // namespace

TEST(PathHelpers, GetGoodPath)
{
    testsupport::TempDir dir;
    const auto p = [&](const std::string& name) { return (dir.path() / name).string(); };

    // Free: unchanged, even when the same name with another extension exists.
    touch(p("a.flac"));
    EXPECT_EQ(getGoodPath(p("a.wav")), p("a.wav"));

    // From here each taken name pushes the result one number further: a.wav leads to "a - 1.wav",
    // and once that exists too, to "a - 2.wav".
    touch(p("a.wav"));
    EXPECT_EQ(getGoodPath(p("a.wav")), p("a - 1.wav"));
    touch(p("a - 1.wav"));
    EXPECT_EQ(getGoodPath(p("a.wav")), p("a - 2.wav"));

    touch(p("Track - 07.flac"));
    // Counting goes on from the number in the name, and the leading zero is lost: 07 becomes 8.
    EXPECT_EQ(getGoodPath(p("Track - 07.flac")), p("Track - 8.flac"));

    // A taken name without extension gets none.
    touch(p("notes"));
    EXPECT_EQ(getGoodPath(p("notes")), p("notes - 1"));

    // A folder counts as taken.
    fs::create_directory(dir.path() / "Album");
    EXPECT_EQ(getGoodPath(p("Album")), p("Album - 1"));
    EXPECT_EQ(getGoodPath(p("Album") + "/"), p("Album - 1"));

    // So does a dangling link.
    fs::create_symlink(dir.path() / "missing", dir.path() / "link.dsf");
    EXPECT_EQ(getGoodPath(p("link.dsf")), p("link - 1.dsf"));

    // A leading dot is part of the name.
    touch(p(".hidden"));
    EXPECT_EQ(getGoodPath(p(".hidden")), p(".hidden - 1"));
}

TEST(PathHelpers, GetGoodPathNumberingIsBounded)
{
    testsupport::TempDir dir;
    const auto p = [&](const std::string& name) { return (dir.path() / name).string(); };
    // The largest number: no further name can be made, so the result is empty instead of wrapping.
    touch(p("x - 9223372036854775807.wav"));
    EXPECT_EQ(getGoodPath(p("x - 9223372036854775807.wav")), "");
    // One number below the limit there is still exactly one name left to give out.
    touch(p("y - 9223372036854775806.wav"));
    EXPECT_EQ(getGoodPath(p("y - 9223372036854775806.wav")), p("y - 9223372036854775807.wav"));
}

#pragma once
// Set-up shared by the DSD reader tests (DSF, DSDIFF, WSD): pattern bytes, whole-range reads, a fixture that
// writes a file with a test-support writer and opens it, and the checks every DSD reader must pass alike.
#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CDsdFileReadBase.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace dsdtest
{

using Planes = std::vector<std::vector<uint8_t>>;

/// Deterministic, non-repeating bytes; `salt` keeps the formats' fixtures apart.
inline std::vector<uint8_t> patternBytes(size_t n, uint32_t seed, uint32_t salt)
{
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + salt;
    for (auto& b : v) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return v;
}

/// Reads the whole play range in chunks of `chunkBits`; returns the bytes per channel. The bits the reader
/// reported are added up into `reported` when given.
inline Planes readAll(CDsdFileReadBase& r, uint64_t chunkBits, int64_t* reported = nullptr)
{
    const unsigned ch = r.getChannelCount();
    const uint64_t total = static_cast<uint64_t>(r.getFrameCount());
    Planes out(ch, std::vector<uint8_t>(total / 8 + chunkBits / 8, 0));
    int64_t sum = 0;
    for (uint64_t at = 0; at < total; at += chunkBits) {
        uint8_t* planes[2] = {out[0].data(), ch > 1 ? out[1].data() : nullptr};
        sum += r.readFramesRaw(planes, static_cast<int64_t>(chunkBits), static_cast<int64_t>(at));
    }
    if (reported)
        *reported = sum;
    for (auto& p : out)
        p.resize(total / 8);
    return out;
}

/// Reads the whole play range of `channels` channels in one call into `out`; returns the bits delivered.
inline int64_t readWhole(CDsdFileReadBase& r, unsigned channels, Planes& out)
{
    const uint64_t bytes = static_cast<uint64_t>(r.getFrameCount()) / 8;
    out.assign(channels, std::vector<uint8_t>(bytes));
    uint8_t* planes[2] = {out[0].data(), channels > 1 ? out[1].data() : nullptr};
    return r.readFramesRaw(planes, static_cast<int64_t>(bytes * 8), 0);
}

inline std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t to)
{
    return std::vector<uint8_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
}

/// A file written from `spec` into a private folder, and a reader for it.
template <class Spec, class Reader, bool (*Write)(const std::filesystem::path&, const Spec&)> struct ReaderFixture {
    testsupport::TempDir dir;
    std::filesystem::path path;
    Spec spec;
    Reader reader;

    ReaderFixture(const Spec& s, const std::string& name) : path(dir.file(name)), spec(s)
    {
        EXPECT_TRUE(Write(path, spec));
    }
    int open() { return reader.open(path.wstring()); }
    const std::wstring& field(int i) { return reader.getMetadataTag().getField(i); }
};

/// Reads the whole play range from its start in chunks of each size in `chunkBits`: the first `channels`
/// channels come out as `expected`, the position ends at the frame count and no refill comes back short.
inline void expectEveryChunkingDeliversAll(CDsdFileReadBase& r, const Planes& expected, unsigned channels,
                                           std::initializer_list<uint64_t> chunkBits)
{
    for (uint64_t chunk : chunkBits) {
        r.seek(0);
        const Planes got = readAll(r, chunk);
        for (unsigned ch = 0; ch < channels; ++ch)
            EXPECT_EQ(got[ch], expected[ch]) << "channel " << ch << " chunk " << chunk;
        EXPECT_EQ(r.getPosition(), r.getFrameCount());
        EXPECT_FALSE(r.isEndOfData());
    }
}

/// Stereo data whose first bytes are 0x12 and 0x34 arrives as written (no bit reversal), and the position
/// counts the 8 bits delivered.
template <class Fixture, class Spec> void expectBytesNotReversed(Spec s)
{
    s.dsd[0][0] = 0x12;
    s.dsd[1][0] = 0x34;
    Fixture f(s);
    ASSERT_EQ(f.open(), 0);
    uint8_t a = 0, b = 0;
    uint8_t* planes[2] = {&a, &b};
    EXPECT_EQ(f.reader.readFramesRaw(planes, 8, 0), 8);
    EXPECT_EQ(a, 0x12);
    EXPECT_EQ(b, 0x34);
    EXPECT_EQ(f.reader.getPosition(), 8);
}

/// A reader that refused a file, or was closed, is back at the stereo 2822400 Hz defaults with no data.
inline void expectClosedDefaults(CAudioFileReadBase& r)
{
    EXPECT_TRUE(r.getPath().empty());
    EXPECT_EQ(r.getSampleRate(), 2822400u);
    EXPECT_EQ(r.getChannelCount(), 2u);
    EXPECT_EQ(r.getFrameCount(), 0);
}

/// The factory opens the file under each of `names` with the reader of `formatName`; under `wrongName`, named
/// for another DSD format, the file is offered only to that format's reader, which refuses it.
template <class Spec>
void expectFactoryOpensByName(const Spec& s, bool (*write)(const std::filesystem::path&, const Spec&),
                              const char* formatName, std::initializer_list<const char*> names, const char* wrongName)
{
    testsupport::TempDir dir;
    for (const char* name : names) {
        ASSERT_TRUE(write(dir.file(name), s));
        std::unique_ptr<CAudioFileReadBase> r(createAudioFileRead(dir.file(name).wstring()));
        ASSERT_NE(r, nullptr) << name;
        EXPECT_STREQ(r->getFormatName(), formatName) << name;
        EXPECT_GT(r->getFrameCount(), 0) << name;
    }
    ASSERT_TRUE(write(dir.file(wrongName), s));
    EXPECT_EQ(createAudioFileRead(dir.file(wrongName).wstring()), nullptr);
}

} // namespace dsdtest

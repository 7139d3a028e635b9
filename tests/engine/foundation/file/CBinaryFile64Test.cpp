#include "engine/foundation/file/CBinaryFile64.h"

#include "engine/foundation/util/ByteOrder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

void append(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
}

void appendLE(Bytes& b, uint64_t v, int n)
{
    uint8_t tmp[8];
    writeLittleEndianInt(tmp, v, n);
    b.insert(b.end(), tmp, tmp + n);
}

void appendBE(Bytes& b, uint64_t v, int n)
{
    uint8_t tmp[8];
    writeBigEndianInt(tmp, v, n);
    b.insert(b.end(), tmp, tmp + n);
}

// A RIFF chunk: id, little-endian 4-byte size, data, pad byte after odd data.
void riffChunk(Bytes& b, const std::string& id, const Bytes& data, uint32_t declaredSize = UINT32_MAX)
{
    append(b, id);
    appendLE(b, declaredSize == UINT32_MAX ? data.size() : declaredSize, 4);
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2)
        b.push_back(0);
}

// A DSDIFF chunk: id, big-endian 8-byte size, data padded to even.
void dffChunk(Bytes& b, const std::string& id, const Bytes& data)
{
    append(b, id);
    appendBE(b, data.size(), 8);
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2)
        b.push_back(0);
}

Bytes filled(size_t n, uint8_t v = 0xAB)
{
    return Bytes(n, v);
}

// Readers of big-endian formats read sizes big-endian.
class BigEndianFile : public CBinaryFile64
{
public:
    uint64_t readUInt(int n) override { return readUIntBE(n); }
};

class WritableFile : public CBinaryFile64
{
public:
    WritableFile()
    {
        openFlags = O_RDWR | O_CREAT;
        createMode = 0600;
    }
};

struct Fixture {
    testsupport::TempDir dir;
    std::wstring write(const std::string& name, const Bytes& bytes)
    {
        const auto p = dir.file(name);
        EXPECT_TRUE(testsupport::writeFile(p, bytes.data(), bytes.size()));
        return p.wstring();
    }
};

} // namespace

TEST(CBinaryFile64, OpenFailureLeavesItClosedAndReusable)
{
    Fixture fx;
    CBinaryFile64 f;
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.open(fx.dir.file("missing.wav").wstring()), -1);
    EXPECT_FALSE(f.isOpen());
    EXPECT_TRUE(f.getPath().empty());
    EXPECT_EQ(f.open(L""), -1);

    const auto path = fx.write("ok.bin", {1, 2, 3});
    EXPECT_NE(f.open(path), -1);
    EXPECT_TRUE(f.isOpen());
    EXPECT_EQ(f.getPath(), path);
    EXPECT_EQ(f.close(), 0);
    EXPECT_FALSE(f.isOpen());
    EXPECT_TRUE(f.getPath().empty());
    EXPECT_NE(f.close(), 0); // closing a closed file reports the system's failure
}

TEST(CBinaryFile64, PathWithEmbeddedZeroIsRefused)
{
    Fixture fx;
    const auto path = fx.write("a", {1});
    CBinaryFile64 f;
    std::wstring withZero = path;
    withZero.push_back(L'\0');
    withZero += L"ignored";
    EXPECT_EQ(f.open(withZero), -1);
    EXPECT_TRUE(f.getPath().empty());
}

TEST(CBinaryFile64, UnicodePathIsOpenedAsUtf8)
{
    Fixture fx;
    const std::string utf8Name = "\xE3\x81\x82\xC3\xA9.dsf";
    ASSERT_TRUE(testsupport::writeFile(fx.dir.path() / utf8Name, "abc", 3));
    CBinaryFile64 f;
    const std::wstring wide = fx.dir.path().wstring() + L"/\u3042\u00E9.dsf";
    ASSERT_NE(f.open(wide), -1);
    EXPECT_EQ(f.getPathUtf8(), (fx.dir.path() / utf8Name).string());
    EXPECT_EQ(f.getSize(), 3);
}

TEST(CBinaryFile64, ReadSeekTellSize)
{
    Fixture fx;
    Bytes data(200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    CBinaryFile64 f;
    ASSERT_NE(f.open(fx.write("d.bin", data)), -1);

    EXPECT_EQ(f.seek(123, 0), 123);
    EXPECT_EQ(f.getSize(), 200);
    EXPECT_EQ(f.tell(), 123);

    uint8_t buf[100];
    EXPECT_EQ(f.read(buf, 10), 10);
    EXPECT_EQ(buf[0], 123);
    EXPECT_EQ(f.seek(-5, 1), 128);
    EXPECT_EQ(f.seek(-10, 2), 190);
    EXPECT_EQ(f.read(buf, 100), 10); // short read at the end
    EXPECT_EQ(buf[9], 199);
    EXPECT_EQ(f.read(buf, 100), 0);
    EXPECT_EQ(f.read(buf, 0), 0);
    EXPECT_EQ(f.read(buf, -4), 0);
    EXPECT_EQ(f.seek(0, 7), -1);

    f.close();
    EXPECT_EQ(f.read(buf, 4), 0);
}

TEST(CBinaryFile64, SeekRelativeStaysInsideTheFile)
{
    Fixture fx;
    CBinaryFile64 f;
    ASSERT_NE(f.open(fx.write("d.bin", filled(500))), -1);
    struct Case {
        int64_t from, delta, to;
    };
    const Case cases[] = {{10, -100, 0}, {490, 100, 500}, {10, 5, 15},           {0, 0, 0},
                          {500, 1, 500}, {250, -250, 0},  {250, INT64_MAX, 500}, {250, INT64_MIN, 0}};
    for (const auto& c : cases) {
        f.seek(c.from, 0);
        EXPECT_EQ(f.seekRelative(c.delta), c.to) << c.from << " " << c.delta;
        EXPECT_EQ(f.tell(), c.to);
    }
}

TEST(CBinaryFile64, ReadUIntBothOrdersAndShortReads)
{
    Fixture fx;
    CBinaryFile64 f;
    ASSERT_NE(f.open(fx.write("d.bin", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A})), -1);
    EXPECT_EQ(f.readUInt(2), 0x0201u);
    EXPECT_EQ(f.readUIntBE(2), 0x0304u);
    EXPECT_EQ(f.tell(), 4);
    EXPECT_EQ(f.readUInt(0), 0u);
    EXPECT_EQ(f.tell(), 4);
    f.seek(0, 0);
    EXPECT_EQ(f.readUInt(12), 0x0807060504030201ull); // at most 8 bytes
    EXPECT_EQ(f.tell(), 8);
    // Two bytes left: the missing ones count as zero.
    EXPECT_EQ(f.readUInt(4), 0x0A09u);
    f.seek(8, 0);
    EXPECT_EQ(f.readUIntBE(4), 0x090A0000u);
}

TEST(CBinaryFile64, WriteUIntLittleEndian)
{
    Fixture fx;
    WritableFile f;
    const auto path = fx.dir.file("w.bin").wstring();
    ASSERT_NE(f.open(path), -1);
    EXPECT_EQ(f.writeUInt(0x11223344AABBCCDDull, 3), 3);
    EXPECT_EQ(f.writeUInt(0x0102, 2), 2);
    EXPECT_EQ(f.writeUInt(5, 0), 0);
    EXPECT_EQ(f.getSize(), 5);
    f.seek(0, 0);
    uint8_t buf[5];
    ASSERT_EQ(f.read(buf, 5), 5);
    const uint8_t expected[5] = {0xDD, 0xCC, 0xBB, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(buf, expected, 5), 0);
}

TEST(CBinaryFile64, GetFileDateTimeGivesTheBlankMasks)
{
    CBinaryFile64 f;
    std::string date = "x", time = "y";
    EXPECT_EQ(f.getFileDateTime(date, time), 0);
    EXPECT_EQ(date, "    -  -  ");
    EXPECT_EQ(time, "  :  :  ");
}

TEST(CBinaryFile64, FindChunkInRiffBody)
{
    Fixture fx;
    Bytes body;
    riffChunk(body, "fmt ", filled(16));
    riffChunk(body, "LIST", filled(5)); // odd size: skipped with its pad byte
    riffChunk(body, "data", filled(40));
    CBinaryFile64 f;
    ASSERT_NE(f.open(fx.write("r.bin", body)), -1);

    struct Case {
        const char* id;
        int64_t limit;
        int64_t result;
        int64_t position;
    };
    const Case cases[] = {
        {"data", -1, 48, 16 + 8 + 6 + 8},
        {"fmt ", -1, 24, 0},
        {"LIST", -1, 13, 24},
        {"junk", -1, 0, 0},
        {"data", 0, 0, 0},
        {"data", 38, 0, 0},          // the search ends before the "data" header
        {"data", 39, 48, 38},        // a header that starts inside the limit is read
        {"data", INT64_MAX, 48, 38}, // a huge limit is the end of the file
        {"dat", -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        f.seek(0, 0);
        EXPECT_EQ(f.findChunk(c.id, c.limit), c.result);
        EXPECT_EQ(f.tell(), c.position);
    }
    // The search starts at the current position.
    f.seek(24, 0);
    EXPECT_EQ(f.findChunk("fmt ", -1), 0);
    EXPECT_EQ(f.tell(), 24);
}

TEST(CBinaryFile64, FindChunkStopsAtASizeOfZero)
{
    Fixture fx;
    Bytes body;
    riffChunk(body, "fmt ", filled(4));
    riffChunk(body, "data", {}, 0);
    riffChunk(body, "data", filled(4));
    CBinaryFile64 f;
    ASSERT_NE(f.open(fx.write("z.bin", body)), -1);
    EXPECT_EQ(f.findChunk("data", -1), 0);
    EXPECT_EQ(f.tell(), 0);
}

TEST(CBinaryFile64, FindChunkTruncatedHeaderIsNotFound)
{
    Fixture fx;
    Bytes body;
    riffChunk(body, "fmt ", filled(4));
    append(body, "data");
    body.push_back(0x10); // two of the four size bytes
    body.push_back(0x00);
    CBinaryFile64 f;
    ASSERT_NE(f.open(fx.write("t.bin", body)), -1);
    f.seek(0, 0);
    // A match on a partial header is found at its header, not somewhere before it.
    const int64_t r = f.findChunk("data", -1);
    EXPECT_EQ(r, 0x10 + 8);
    EXPECT_EQ(f.tell(), 12);
    f.seek(0, 0);
    EXPECT_EQ(f.findChunk("LIST", -1), 0);
    EXPECT_EQ(f.tell(), 0);
}

TEST(CBinaryFile64, FindChunkWithType)
{
    Fixture fx;
    Bytes body;
    riffChunk(body, "fmt ", filled(16));
    Bytes adtl;
    append(adtl, "adtl");
    adtl.resize(11, 0x55); // odd size
    riffChunk(body, "LIST", adtl);
    Bytes info;
    append(info, "INFO");
    riffChunk(info, "INAM", filled(4));
    riffChunk(body, "LIST", info);
    CBinaryFile64 f;
    ASSERT_NE(f.open(fx.write("l.bin", body)), -1);
    const int64_t infoHeader = 24 + 8 + 12;
    EXPECT_EQ(f.findChunkWithType("LIST", "INFO", -1), static_cast<int64_t>(info.size()) + 8);
    EXPECT_EQ(f.tell(), infoHeader);
    f.seek(0, 0);
    EXPECT_EQ(f.findChunkWithType("LIST", "adtl", -1), 19);
    EXPECT_EQ(f.tell(), 24);
    f.seek(0, 0);
    EXPECT_EQ(f.findChunkWithType("LIST", "exif", -1), 0);
    EXPECT_EQ(f.tell(), 0);
    f.seek(0, 0);
    EXPECT_EQ(f.findChunkWithType("LIST", "INFO", infoHeader), 0); // limit ends before the INFO list
    EXPECT_EQ(f.tell(), 0);
}

TEST(CBinaryFile64, FindChunkWithTypeBigEndianForm)
{
    Fixture fx;
    Bytes aiff;
    append(aiff, "FORM");
    appendBE(aiff, 4 + 8 + 18, 4);
    append(aiff, "AIFF");
    append(aiff, "COMM");
    appendBE(aiff, 18, 4);
    aiff.resize(aiff.size() + 18, 0);
    BigEndianFile f;
    ASSERT_NE(f.open(fx.write("a.aif", aiff)), -1);
    EXPECT_EQ(f.findChunkWithType("FORM", "AIFF", -1), 4 + 8 + 18 + 8);
    EXPECT_EQ(f.tell(), 0);
    f.seek(12, 0);
    EXPECT_EQ(f.findChunk("COMM", -1), 26);
    EXPECT_EQ(f.tell(), 12);
    f.seek(0, 0);
    EXPECT_EQ(f.findChunkWithType("FORM", "AIFC", -1), 0);
}

TEST(CBinaryFile64, FindChunk64InDsdiffBody)
{
    Fixture fx;
    Bytes body;
    dffChunk(body, "FVER", filled(4));
    dffChunk(body, "COMT", filled(3)); // odd: padded
    dffChunk(body, "DSD ", filled(64));
    BigEndianFile f;
    ASSERT_NE(f.open(fx.write("d.dff", body)), -1);
    EXPECT_EQ(f.findChunk64("DSD ", -1), 64 + 12);
    EXPECT_EQ(f.tell(), 16 + 16);
    f.seek(0, 0);
    EXPECT_EQ(f.findChunk64("DST ", -1), 0);
    EXPECT_EQ(f.tell(), 0);
    EXPECT_EQ(f.findChunk64("DSD ", 32), 0);
    EXPECT_EQ(f.findChunk64("DSD ", 33), 76);
}

TEST(CBinaryFile64, FindChunk64WithType)
{
    Fixture fx;
    Bytes prop;
    append(prop, "SND ");
    dffChunk(prop, "FS  ", filled(4));
    Bytes other;
    append(other, "XYZ ");
    other.resize(9, 0); // odd
    Bytes form;
    dffChunk(form, "PROP", other);
    dffChunk(form, "PROP", prop);
    BigEndianFile f;
    ASSERT_NE(f.open(fx.write("p.dff", form)), -1);
    EXPECT_EQ(f.findChunk64WithType("PROP", "SND ", -1), static_cast<int64_t>(prop.size()) + 12);
    EXPECT_EQ(f.tell(), 12 + 10);
    f.seek(0, 0);
    EXPECT_EQ(f.findChunk64WithType("PROP", "NONE", -1), 0);
    EXPECT_EQ(f.tell(), 0);
}

TEST(CBinaryFile64, FindChunk64HugeSizesEndTheSearchWithoutOverflow)
{
    Fixture fx;
    struct Case {
        const char* label;
        uint64_t firstSize;
        const char* firstId;
        const char* wanted;
        int64_t result;
    };
    const Case cases[] = {
        {"skip near 2^63", 0x7FFFFFFFFFFFFFFFull, "JUNK", "DSD ", 0},
        {"skip 2^63 - 2", 0x7FFFFFFFFFFFFFFEull, "JUNK", "DSD ", 0},
        {"negative size", 0x8000000000000000ull, "JUNK", "DSD ", 0},
        {"match near 2^63", 0x7FFFFFFFFFFFFFFFull, "DSD ", "DSD ", 0},
        {"match below the bound", 0x7FFFFFFFFFFFFFF0ull, "DSD ", "DSD ", 0x7FFFFFFFFFFFFFFCll},
        {"skip past the end", 1000, "JUNK", "DSD ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes body;
        append(body, c.firstId);
        appendBE(body, c.firstSize, 8);
        dffChunk(body, "DSD ", filled(8));
        BigEndianFile f;
        ASSERT_NE(f.open(fx.write("h.dff", body)), -1);
        EXPECT_EQ(f.findChunk64(c.wanted, -1), c.result);
        EXPECT_EQ(f.tell(), 0);
        f.seek(0, 0);
        EXPECT_EQ(f.findChunk64WithType(c.wanted, "SND ", -1), 0);
        EXPECT_EQ(f.tell(), 0);
    }
}

TEST(CBinaryFile64Threads, ConcurrentReadsEachTakeWholeRecords)
{
    Fixture fx;
    constexpr uint32_t records = 20000;
    Bytes data;
    for (uint32_t i = 0; i < records; ++i)
        appendLE(data, i, 4);
    CBinaryFile64 f;
    ASSERT_NE(f.open(fx.write("records.bin", data)), -1);

    constexpr int threads = 4;
    std::vector<std::vector<uint32_t>> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&f, &seen, t] {
            for (;;) {
                uint8_t buf[4] = {};
                const int n = (t % 2) ? f.read(buf, 4) : (f.tell() >= 0 ? f.read(buf, 4) : 0);
                if (n == 0)
                    break;
                ASSERT_EQ(n, 4);
                seen[static_cast<size_t>(t)].push_back(static_cast<uint32_t>(readLittleEndianInt(buf, 4)));
            }
        });
    }
    for (auto& w : workers)
        w.join();
    std::vector<uint32_t> all;
    for (auto& s : seen)
        all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), records);
    for (uint32_t i = 0; i < records; ++i)
        ASSERT_EQ(all[i], i);
}

/*
 * Checks the plain and the ring buffers for PCM, DSD and four-byte units by what they accept,
 * return and leave in their planes. Most ring tests repeat one pattern for each type: write planes
 * whose values follow from channel and stream index, read into planes, and compare with the same
 * formula. PCM and unit rings count elements, while the DSD ring reads and writes bytes but
 * reports samples as eight per byte. Two positions of a ring stay free, which explains the
 * recurring "size - 2". The tests of refused input expect a return value with NDEBUG and an
 * aborted process without it.
 */
#include "engine/dsp/buffers/CRingBufferDsd.h"
#include "engine/dsp/buffers/CRingBufferPcm.h"
#include "engine/dsp/buffers/CRingBufferUnit.h"
#include "engine/dsp/buffers/CSimpleBufferDsd.h"
#include "engine/dsp/buffers/CSimpleBufferPcm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Per-channel planes owned by a test, with a plane set pointing at them.
template <typename T> struct RingPlanes {
    // channels may be at most 8, the length of ptrs. Tests pass a fill value that differs from
    // silence where they need to see which elements a read has written.
    RingPlanes(size_t channels, size_t length, T fill) : data(channels, std::vector<T>(length, fill))
    {
        for (size_t ch = 0; ch < channels; ++ch)
            ptrs[ch] = data[ch].data();
    }
    std::vector<std::vector<T>> data;
    // Entries past the channel count stay null. They point into data, so its planes must not be
    // resized.
    T* ptrs[8] = {};
};

// Distinct value of element i of channel ch.
float pcmValue(uint32_t ch, uint64_t i)
{
    // Channel 1, element 5 gives 100005.25. The values used here are small enough for a float to
    // hold the quarter exactly, so the tests can compare for equality, and since none is zero,
    // data cannot pass for padding.
    return static_cast<float>(ch * 100000 + i) + 0.25f;
}
uint8_t dsdValue(uint32_t ch, uint64_t i)
{
    // Wraps at 256, and since 7 is odd a channel repeats only after 256 elements. Channel 0 starts
    // 1, 8, 15 and channel 1 starts 32, 39, 46. The first 30 elements of these two channels do not
    // contain the silence byte 0x96, so the padding tests can tell data from silence.
    return static_cast<uint8_t>(i * 7 + ch * 31 + 1);
}
int32_t unitValue(uint32_t ch, uint64_t i)
{
    // The top hex digit is the channel plus one: element 3 of channel 1 is 0x20000003. No value is
    // zero, which is the silence of unit mode.
    return static_cast<int32_t>(0x10000000u * (ch + 1) + i);
}

// RingPlanes holding elements from..from + n - 1 of each channel.
template <typename T> RingPlanes<T> source(size_t channels, uint64_t from, size_t n, T (*value)(uint32_t, uint64_t))
{
    // from is a position in the stream, not in the plane: plane index i receives the value of
    // element from + i, so successive blocks can continue one sequence.
    RingPlanes<T> p(channels, n, T{});
    for (size_t ch = 0; ch < channels; ++ch)
        for (size_t i = 0; i < n; ++i)
            p.data[ch][i] = value(static_cast<uint32_t>(ch), from + i);
    // Returning by value keeps ptrs right, because moving the outer vector leaves the storage of
    // the inner ones where it is.
    return p;
}

RingPlanes<float> pcmSource(size_t channels, uint64_t from, size_t n)
{
    return source(channels, from, n, pcmValue);
}
RingPlanes<uint8_t> dsdSource(size_t channels, uint64_t from, size_t n)
{
    return source(channels, from, n, dsdValue);
}
RingPlanes<int32_t> unitSource(size_t channels, uint64_t from, size_t n)
{
    return source(channels, from, n, unitValue);
}

// The unit ring takes untyped planes, and a pointer to int32_t pointers does not convert to a
// pointer to void pointers by itself, so this cast and the one below are needed.
const void* const* asConst(int32_t* const* p)
{
    return reinterpret_cast<const void* const*>(p);
}
void* const* asVoid(int32_t* const* p)
{
    return reinterpret_cast<void* const*>(p);
}

} // namespace

TEST(SimpleBuffer, DsdPlanesStartSilentAndChannelsAreLimitedToEight)
{
    CSimpleBufferDsd buffer(64, 12);
    EXPECT_EQ(buffer.getNumChannels(), 8);
    EXPECT_EQ(buffer.getSize(), 64u);
    uint8_t** planes = buffer.getChannelBuffers();
    for (int ch = 0; ch < 8; ++ch) {
        ASSERT_NE(planes[ch], nullptr);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(planes[ch][i], 0x96);
    }
    // planes was fetched before clear() and is used again after it, so clear() has to refill the
    // same memory rather than replace it.
    planes[3][10] = 0;
    buffer.clear();
    EXPECT_EQ(planes[3][10], 0x96);

    // Pointers past the channel count are null, so a caller can tell which of the eight entries
    // have a plane.
    CSimpleBufferDsd two(16, 2);
    EXPECT_EQ(two.getNumChannels(), 2);
    for (int ch = 2; ch < 8; ++ch)
        EXPECT_EQ(two.getChannelBuffers()[ch], nullptr);
}

TEST(SimpleBuffer, PcmPlanesStartZeroAndClearChannelTouchesOnePlane)
{
    CSimpleBufferPcm buffer(32, 3);
    EXPECT_EQ(buffer.getNumChannels(), 3);
    float** planes = buffer.getChannelBuffers();
    EXPECT_EQ(planes[3], nullptr);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(planes[ch][i], 0.0f);
    // Fills every plane with a non-zero value first, as clearing planes that are already zero
    // would show nothing.
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 32; ++i)
            planes[ch][i] = 1.5f;
    buffer.clearChannel(1);
    buffer.clearChannel(3);  // beyond the channel count: ignored
    buffer.clearChannel(99); // likewise
    EXPECT_EQ(planes[0][31], 1.5f);
    EXPECT_EQ(planes[1][0], 0.0f);
    EXPECT_EQ(planes[1][31], 0.0f);
    EXPECT_EQ(planes[2][0], 1.5f);
    buffer.clear();
    EXPECT_EQ(planes[0][31], 0.0f);
    EXPECT_EQ(planes[2][0], 0.0f);

    CSimpleBufferPcm many(8, 12);
    EXPECT_EQ(many.getNumChannels(), 8);
}

TEST(RingBuffer, NewRingsAreEmptyWithTwoPositionsKeptFree)
{
    CRingBufferPcm pcm(1024, 2);
    EXPECT_TRUE(pcm.isValid());
    EXPECT_EQ(pcm.getReadableSamples(), 0u);
    EXPECT_EQ(pcm.getFreeSamples(), 1022u);
    EXPECT_EQ(pcm.getFillPercent(), 0.0);

    CRingBufferDsd dsd(1024, 2);
    EXPECT_EQ(dsd.getReadableSamples(), 0u);
    EXPECT_EQ(dsd.getAvailableSamples(), 0u);
    // The same 1022 free bytes as in getFreeBytes() below, given in samples: 8176.
    EXPECT_EQ(dsd.getWritableSamples(), 1022u * 8);
    EXPECT_EQ(dsd.getReadableBytes(), 0u);
    EXPECT_EQ(dsd.getFreeBytes(), 1022u);

    CRingBufferUnit unit(1024, 2);
    EXPECT_FALSE(unit.isByteMode());
    EXPECT_EQ(unit.getReadableSamples(), 0u);
    // The size is in bytes also in unit mode: 1024 bytes make 256 positions of four bytes, and 254
    // of them can be written.
    EXPECT_EQ(unit.getWritableSamples(), 1024u / 4 - 2);
    // Unit-mode planes are cleared with zero bytes.
    EXPECT_EQ(unit.getChannelBuffers()[1][100], 0);

    CRingBufferPcm many(64, 12);
    EXPECT_EQ(many.getNumChannels(), 8);
}

TEST(RingBuffer, WritingTheWholeSizeFillsAllButTwoPositions)
{
    constexpr uint64_t size = 256;
    {
        CRingBufferPcm ring(size, 2);
        auto src = pcmSource(2, 0, size);
        // A block that is too long is cut, not refused: of 256 elements the first 254 are stored.
        // The ring then counts as full, although its fill is 254 / 256, about 99.2 percent, and a
        // further write stores nothing.
        EXPECT_EQ(ring.write(src.ptrs, size), size - 2);
        EXPECT_EQ(ring.getReadableSamples(), size - 2);
        EXPECT_EQ(ring.getFreeSamples(), 0u);
        EXPECT_DOUBLE_EQ(ring.getFillPercent(), (size - 2) * 100.0 / size);
        EXPECT_EQ(ring.write(src.ptrs, 1), 0u);
    }
    {
        CRingBufferDsd ring(size, 2);
        auto src = dsdSource(2, 0, size);
        // write() counts bytes, while getReadableSamples() gives 254 * 8 = 2032 for the same
        // content.
        EXPECT_EQ(ring.write(src.ptrs, size), size - 2);
        EXPECT_EQ(ring.getReadableSamples(), (size - 2) * 8);
        EXPECT_EQ(ring.getWritableSamples(), 0u);
        EXPECT_DOUBLE_EQ(ring.getFillPercent(), (size - 2) * 100.0 / size);
    }
    {
        CRingBufferUnit ring(size, 2);
        // 256 bytes per plane hold 64 units, of which 62 are accepted.
        auto src = unitSource(2, 0, size / 4);
        EXPECT_EQ(ring.writeUnits(asConst(src.ptrs), size / 4), size / 4 - 2);
        EXPECT_EQ(ring.getReadableSamples(), size / 4 - 2);
        EXPECT_EQ(ring.getWritableSamples(), 0u);
    }
}

TEST(RingBuffer, ShortReadsArePaddedWithSilence)
{
    {
        CRingBufferPcm ring(256, 2);
        auto src = pcmSource(2, 0, 30);
        ASSERT_EQ(ring.write(src.ptrs, 30), 30u);
        // Prefilled with 7, so the zeros found after element 30 must have been written by read().
        // The return value counts only real data, 30 of the 100 requested.
        RingPlanes<float> dst(2, 100, 7.0f);
        EXPECT_EQ(ring.read(dst.ptrs, 100), 30u);
        for (uint32_t ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < 30; ++i)
                EXPECT_EQ(dst.data[ch][i], pcmValue(ch, i));
            for (int i = 30; i < 100; ++i)
                EXPECT_EQ(dst.data[ch][i], 0.0f);
        }
    }
    {
        CRingBufferDsd ring(256, 2);
        auto src = dsdSource(2, 0, 30);
        ASSERT_EQ(ring.write(src.ptrs, 30), 30u);
        RingPlanes<uint8_t> dst(2, 100, 0x11);
        EXPECT_EQ(ring.read(dst.ptrs, 100), 30u);
        for (uint32_t ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < 30; ++i)
                EXPECT_EQ(dst.data[ch][i], dsdValue(ch, i));
            // DSD silence is the pattern 0x96, not zero, so a short read must pad with that byte.
            for (int i = 30; i < 100; ++i)
                EXPECT_EQ(dst.data[ch][i], 0x96);
        }
    }
    {
        // 1024 bytes make 256 unit positions, so the 30 units fit easily; the padding in this mode
        // is zero.
        CRingBufferUnit ring(1024, 2);
        auto src = unitSource(2, 0, 30);
        ASSERT_EQ(ring.writeUnits(asConst(src.ptrs), 30), 30u);
        RingPlanes<int32_t> dst(2, 100, -5);
        EXPECT_EQ(ring.readUnits(asVoid(dst.ptrs), 100), 30u);
        for (uint32_t ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < 30; ++i)
                EXPECT_EQ(dst.data[ch][i], unitValue(ch, i));
            for (int i = 30; i < 100; ++i)
                EXPECT_EQ(dst.data[ch][i], 0);
        }
    }
}

TEST(RingBuffer, ReadingAnEmptyRingPadsTheWholeRequest)
{
    CRingBufferPcm pcm(64, 1);
    RingPlanes<float> pdst(1, 40, 3.0f);
    // An empty ring returns 0 but still overwrites the whole request, so a caller that ignores the
    // count plays silence instead of old data.
    EXPECT_EQ(pcm.read(pdst.ptrs, 40), 0u);
    for (float v : pdst.data[0])
        EXPECT_EQ(v, 0.0f);

    CRingBufferDsd dsd(64, 1);
    RingPlanes<uint8_t> ddst(1, 40, 0);
    EXPECT_EQ(dsd.read(ddst.ptrs, 40), 0u);
    for (uint8_t v : ddst.data[0])
        EXPECT_EQ(v, 0x96);

    CRingBufferUnit unit(64, 1);
    RingPlanes<int32_t> udst(1, 40, 9);
    EXPECT_EQ(unit.readUnits(asVoid(udst.ptrs), 40), 0u);
    for (int32_t v : udst.data[0])
        EXPECT_EQ(v, 0);
}

TEST(RingBuffer, NullDestinationPlaneConsumesItsChannel)
{
    CRingBufferPcm pcm(64, 2);
    auto src = pcmSource(2, 0, 20);
    ASSERT_EQ(pcm.write(src.ptrs, 20), 20u);
    RingPlanes<float> dst(2, 20, -1.0f);
    // The read position moves on for all channels together: leaving one out drops its 20 elements,
    // and they cannot be fetched by a later read.
    float* only1[2] = {nullptr, dst.ptrs[1]};
    EXPECT_EQ(pcm.read(only1, 20), 20u);
    EXPECT_EQ(pcm.getReadableSamples(), 0u);
    EXPECT_EQ(dst.data[0][0], -1.0f); // untouched
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(dst.data[1][i], pcmValue(1, i));

    CRingBufferDsd dsd(64, 2);
    auto dsrc = dsdSource(2, 0, 20);
    ASSERT_EQ(dsd.write(dsrc.ptrs, 20), 20u);
    // Asks for 30 bytes with only 20 stored, so index 25 lies in the padding and shows how a
    // skipped plane differs from one that is read.
    RingPlanes<uint8_t> ddst(2, 30, 0x00);
    uint8_t* only0[2] = {ddst.ptrs[0], nullptr};
    EXPECT_EQ(dsd.read(only0, 30), 20u);
    EXPECT_EQ(dsd.getReadableBytes(), 0u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ddst.data[0][i], dsdValue(0, i));
    EXPECT_EQ(ddst.data[0][25], 0x96);
    EXPECT_EQ(ddst.data[1][25], 0x00); // skipped plane not padded either

    // A null plane set consumes every channel.
    ASSERT_EQ(dsd.write(dsrc.ptrs, 10), 10u);
    EXPECT_EQ(dsd.read(nullptr, 10), 10u);
    EXPECT_EQ(dsd.getReadableBytes(), 0u);
}

// Writes and reads in uneven blocks so that both indices cross the end of the planes many times; the data must
// come out in the order written.
TEST(RingBuffer, WrapAroundKeepsTheOrder)
{
    constexpr uint64_t size = 64;
    // Together 312 elements pass through 64 positions, nearly five laps. Each block is read back
    // before the next is written, so the ring is empty each time and even the block of 62, its
    // full capacity, fits.
    const uint64_t blocks[] = {50, 13, 40, 61, 7, 33, 62, 1, 45};
    {
        CRingBufferPcm ring(size, 3);
        uint64_t written = 0, readCount = 0;
        for (uint64_t n : blocks) {
            // Starts at the running total, so the blocks form one stream and an element lost,
            // doubled or swapped at the wrap shows up as a wrong value.
            auto src = pcmSource(3, written, n);
            ASSERT_EQ(ring.write(src.ptrs, n), n);
            written += n;
            RingPlanes<float> dst(3, n, 0.0f);
            ASSERT_EQ(ring.read(dst.ptrs, n), n);
            for (uint32_t ch = 0; ch < 3; ++ch)
                for (uint64_t i = 0; i < n; ++i)
                    ASSERT_EQ(dst.data[ch][i], pcmValue(ch, readCount + i));
            readCount += n;
        }
    }
    {
        CRingBufferDsd ring(size, 3);
        uint64_t written = 0, readCount = 0;
        for (uint64_t n : blocks) {
            auto src = dsdSource(3, written, n);
            ASSERT_EQ(ring.write(src.ptrs, n), n);
            written += n;
            RingPlanes<uint8_t> dst(3, n, 0);
            ASSERT_EQ(ring.read(dst.ptrs, n), n);
            for (uint32_t ch = 0; ch < 3; ++ch)
                for (uint64_t i = 0; i < n; ++i)
                    ASSERT_EQ(dst.data[ch][i], dsdValue(ch, readCount + i));
            readCount += n;
        }
    }
    {
        // Four bytes per unit: this size gives the same 64 positions as the other two rings, so
        // the same block list fits.
        CRingBufferUnit ring(size * 4, 3);
        uint64_t written = 0, readCount = 0;
        for (uint64_t n : blocks) {
            auto src = unitSource(3, written, n);
            ASSERT_EQ(ring.writeUnits(asConst(src.ptrs), n), n);
            written += n;
            RingPlanes<int32_t> dst(3, n, 0);
            ASSERT_EQ(ring.readUnits(asVoid(dst.ptrs), n), n);
            for (uint32_t ch = 0; ch < 3; ++ch)
                for (uint64_t i = 0; i < n; ++i)
                    ASSERT_EQ(dst.data[ch][i], unitValue(ch, readCount + i));
            readCount += n;
        }
    }
}

TEST(RingBuffer, FlushEmptiesButKeepsPlanesWhileClearRefills)
{
    CRingBufferDsd dsd(64, 1);
    auto src = dsdSource(1, 0, 20);
    ASSERT_EQ(dsd.write(src.ptrs, 20), 20u);
    // Only the fill state is reset. The old bytes stay in the plane, as the check of position 1
    // shows, yet they can no longer be read.
    dsd.flush();
    EXPECT_EQ(dsd.getReadableSamples(), 0u);
    EXPECT_EQ(dsd.getFreeBytes(), 62u);
    EXPECT_EQ(dsd.getChannelBuffers()[0][1], dsdValue(0, 0)); // first byte went to position 1
    // Writing after a flush continues normally.
    auto more = dsdSource(1, 100, 5);
    // The new data starts at stream element 100, so getting that value back proves that none of
    // the flushed elements 0 to 19 is returned.
    ASSERT_EQ(dsd.write(more.ptrs, 5), 5u);
    RingPlanes<uint8_t> dst(1, 5, 0);
    ASSERT_EQ(dsd.read(dst.ptrs, 5), 5u);
    EXPECT_EQ(dst.data[0][0], dsdValue(0, 100));
    // Unlike flush(), this also overwrites the plane with silence, so the old byte at position 1
    // is gone.
    dsd.clear();
    EXPECT_EQ(dsd.getChannelBuffers()[0][1], 0x96);
    EXPECT_EQ(dsd.getReadableBytes(), 0u);
    EXPECT_EQ(dsd.getFreeBytes(), 62u);

    CRingBufferPcm pcm(64, 1);
    auto psrc = pcmSource(1, 0, 20);
    ASSERT_EQ(pcm.write(psrc.ptrs, 20), 20u);
    pcm.flush();
    EXPECT_EQ(pcm.getReadableSamples(), 0u);
    EXPECT_EQ(pcm.getChannelBuffers()[0][1], pcmValue(0, 0));
    pcm.clear();
    EXPECT_EQ(pcm.getChannelBuffers()[0][1], 0.0f);

    CRingBufferUnit unit(64, 1);
    auto usrc = unitSource(1, 0, 5);
    ASSERT_EQ(unit.writeUnits(asConst(usrc.ptrs), 5), 5u);
    unit.flush();
    EXPECT_EQ(unit.getReadableSamples(), 0u);
    // 64 bytes make 16 unit positions, so 14 can be written again after the flush.
    EXPECT_EQ(unit.getWritableSamples(), 64u / 4 - 2);
}

TEST(RingBuffer, UnitRingSwitchesModeOnlyOnChange)
{
    CRingBufferUnit ring(256, 2);
    auto src = unitSource(2, 0, 10);
    ASSERT_EQ(ring.writeUnits(asConst(src.ptrs), 10), 10u);
    // Repeating the current mode must do nothing; clearing here would drop audio that is still
    // queued.
    ring.setByteMode(false); // same mode: data kept
    EXPECT_EQ(ring.getReadableSamples(), 10u);

    ring.setByteMode(true); // other mode: cleared, as a DSD ring
    EXPECT_TRUE(ring.isByteMode());
    EXPECT_EQ(ring.getReadableSamples(), 0u);
    // In byte mode each of the 256 bytes is a position, so 254 bytes or 2032 samples can be
    // written, against 62 units before.
    EXPECT_EQ(ring.getWritableSamples(), 254u * 8);
    EXPECT_EQ(ring.getChannelBuffers()[0][4], 0x96);
    auto bytes = dsdSource(2, 0, 30);
    ASSERT_EQ(ring.write(bytes.ptrs, 30), 30u);
    EXPECT_EQ(ring.getAvailableSamples(), 240u);
    // The fill now relates to the 256 byte positions, 30 / 256 or about 11.7 percent.
    EXPECT_DOUBLE_EQ(ring.getFillPercent(), 30 * 100.0 / 256);
    ring.setByteMode(true);
    EXPECT_EQ(ring.getReadableBytes(), 30u);

    // Switching back drops the 30 bytes and fills the planes with zero, since the silence byte of
    // one mode is ordinary data in the other.
    ring.setByteMode(false);
    EXPECT_EQ(ring.getReadableSamples(), 0u);
    EXPECT_EQ(ring.getWritableSamples(), 256u / 4 - 2);
    EXPECT_EQ(ring.getChannelBuffers()[1][4], 0);
}

TEST(RingBuffer, HasFreeSpaceIsStrict)
{
    CRingBufferPcm ring(64, 1);
    auto src = pcmSource(1, 0, 52);
    ASSERT_EQ(ring.write(src.ptrs, 52), 52u); // 10 free
    EXPECT_EQ(ring.getFreeSamples(), 10u);
    EXPECT_TRUE(ring.hasFreeSpace(9));
    // Exactly 10 positions are free and a write of 10 would fit, but hasFreeSpace() asks for more
    // free space than the given count.
    EXPECT_FALSE(ring.hasFreeSpace(10));
    EXPECT_FALSE(ring.hasFreeSpace(11));
}

TEST(RingBuffer, NullSourcePlaneIsRefused)
{
    CRingBufferPcm pcm(64, 2);
    auto src = pcmSource(2, 0, 10);
    // The null plane is the second one here and the first one in dmissing, so a check of only the
    // first plane would not pass.
    const float* missing[2] = {src.ptrs[0], nullptr};
    CRingBufferDsd dsd(64, 2);
    auto dsrc = dsdSource(2, 0, 10);
    const uint8_t* dmissing[2] = {nullptr, dsrc.ptrs[1]};
    CRingBufferUnit unit(64, 2);
#ifdef NDEBUG
    // With asserts compiled out, the call stores nothing for any channel, not even for the valid
    // plane, so the channels cannot drift apart.
    EXPECT_EQ(pcm.write(missing, 10), 0u);
    EXPECT_EQ(pcm.write(nullptr, 10), 0u);
    EXPECT_EQ(pcm.getReadableSamples(), 0u);
    EXPECT_EQ(dsd.write(dmissing, 10), 0u);
    EXPECT_EQ(dsd.write(nullptr, 10), 0u);
    EXPECT_EQ(dsd.getReadableBytes(), 0u);
    EXPECT_EQ(unit.writeUnits(nullptr, 10), 0u);
    EXPECT_EQ(unit.getReadableSamples(), 0u);
#else
    // EXPECT_DEATH runs the statement in a child process, so the abort leaves this process and its
    // rings as they were.
    EXPECT_DEATH(pcm.write(missing, 10), "source plane");
    EXPECT_DEATH(dsd.write(dmissing, 10), "source plane");
    EXPECT_DEATH(unit.writeUnits(nullptr, 10), "source plane");
#endif
    // RingPlanes beyond the channel count are not needed.
    const float* two[2] = {src.ptrs[0], src.ptrs[1]};
    // Succeeds in both builds: the refused calls have left the ring empty and usable.
    EXPECT_EQ(pcm.write(two, 10), 10u);
}

TEST(RingBuffer, SizeThatIsNotAPowerOfTwoIsRefused)
{
#ifdef NDEBUG
    // Zero counts as invalid too. An invalid ring reports no free space, so a size of 100 gives 0
    // and not 98.
    for (uint64_t size : {0u, 3u, 100u, 1000u}) {
        SCOPED_TRACE(size);
        CRingBufferPcm pcm(size, 2);
        EXPECT_FALSE(pcm.isValid());
        EXPECT_EQ(pcm.getFreeSamples(), 0u);
        auto src = pcmSource(2, 0, 50);
        EXPECT_EQ(pcm.write(src.ptrs, 50), 0u);
        RingPlanes<float> dst(2, 50, 1.0f);
        // Although nothing can be stored, the read still pads the destination, so the caller gets
        // silence instead of the 1.0 placed there.
        EXPECT_EQ(pcm.read(dst.ptrs, 50), 0u);
        EXPECT_EQ(dst.data[1][49], 0.0f);

        CRingBufferDsd dsd(size, 2);
        EXPECT_FALSE(dsd.isValid());
        auto dsrc = dsdSource(2, 0, 50);
        EXPECT_EQ(dsd.write(dsrc.ptrs, 50), 0u);
        EXPECT_EQ(dsd.getWritableSamples(), 0u);
        // Holds for size 0 as well, where dividing by the size would give no usable number.
        EXPECT_EQ(dsd.getFillPercent(), 0.0);

        CRingBufferUnit unit(size, 2);
        EXPECT_FALSE(unit.isValid());
        auto usrc = unitSource(2, 0, 10);
        EXPECT_EQ(unit.writeUnits(asConst(usrc.ptrs), 10), 0u);
    }
#else
    EXPECT_DEATH(CRingBufferPcm(100, 2), "power of two");
    EXPECT_DEATH(CRingBufferDsd(100, 2), "power of two");
#endif
    // 1048576 is a power of two and is accepted in both builds.
    EXPECT_TRUE(CRingBufferPcm(1u << 20, 1).isValid());
}

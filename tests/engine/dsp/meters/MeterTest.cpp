// DSD peak meters: the filter table, readings of known streams, suspension and the multi-channel container.
#include "engine/dsp/meters/CDsdPeakMeter.h"
#include "engine/dsp/meters/CMultiTrackPeakMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace
{
// Second-order delta-sigma modulator: a sine of the given amplitude (full scale 1.0) as DSD bytes.
std::vector<uint8_t> modulateSine(double amplitude, double hz, double rate, size_t bytes)
{
    std::vector<uint8_t> out(bytes);
    double i1 = 0, i2 = 0, q = 0;
    size_t n = 0;
    for (auto& byte : out) {
        uint8_t b = 0;
        for (int j = 0; j < 8; ++j, ++n) {
            const double x = amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(n) / rate);
            i1 += x - q;
            i2 += i1 - q;
            q = i2 >= 0 ? 1.0 : -1.0;
            b = static_cast<uint8_t>((b << 1) | (q > 0 ? 1 : 0));
        }
        byte = b;
    }
    return out;
}

// Feeds a steady stream: the first read of a fresh meter finds the detector's leading edge (part of the
// window still holds the silent ring), so it is discarded and the stream continues.
void feedSteady(CPeakMeterBase& m, const std::vector<uint8_t>& bytes)
{
    m.process(bytes.data(), bytes.size() * 8);
    m.getPeakDb();
    m.process(bytes.data(), bytes.size() * 8);
}

CDsdPeakMeter* enabledMeter(uint64_t ring = 65536)
{
    auto* m = new CDsdPeakMeter(ring);
    m->setEnabled(true);
    return m;
}
} // namespace

TEST(MeterDsd, CoefficientTable)
{
    const float* t = CDsdToPeakValueBase::coefficientTable();
    EXPECT_NEAR(t[0], 4.96e-05, 0.01e-05);
    EXPECT_NEAR(t[1], 3.68e-05, 0.01e-05);
    EXPECT_NEAR(t[2], 2.23e-05, 0.01e-05);
    EXPECT_NEAR(t[3], 5.9e-06, 0.1e-06);
    EXPECT_NEAR(t[4], -1.21e-05, 0.01e-05);
    EXPECT_NEAR(t[191], 0.0425086, 1e-6);
    double sum = 0;
    for (int k = 0; k < 192; ++k)
        sum += 2.0 * t[k];
    EXPECT_NEAR(sum, 1.9945, 1e-4);
}

TEST(MeterDsd, SilenceAndNothingReadMinus200)
{
    std::unique_ptr<CDsdPeakMeter> m(enabledMeter());
    EXPECT_EQ(m->getPeakDb(), -200.0f);
    std::vector<uint8_t> silence(4096, 0x96);
    m->process(silence.data(), silence.size() * 8);
    EXPECT_EQ(m->getPeakDb(), -200.0f);
}

TEST(MeterDsd, SuspendedMeterReadsMinus200AndIgnoresInput)
{
    std::unique_ptr<CDsdPeakMeter> m(new CDsdPeakMeter(65536));
    EXPECT_TRUE(m->isSuspended());
    std::vector<uint8_t> full(1024, 0xFF);
    m->process(full.data(), full.size() * 8);
    EXPECT_EQ(m->getPeakDb(), -200.0f);
    m->setEnabled(true);
    EXPECT_FALSE(m->isSuspended());
    EXPECT_EQ(m->getPeakDb(), -200.0f);
    m->setHeld(true);
    m->process(full.data(), full.size() * 8);
    EXPECT_EQ(m->getPeakDb(), -200.0f);
}

TEST(MeterDsd, AllOnesReadsSixDecibels)
{
    std::unique_ptr<CDsdPeakMeter> m(enabledMeter());
    std::vector<uint8_t> full(1024, 0xFF);
    m->process(full.data(), full.size() * 8);
    // First read: the detector's leading edge, with 27 of the window's 48 bytes full scale.
    const float edge = m->getPeakDb();
    EXPECT_GT(edge, 4.0f);
    EXPECT_LT(edge, 5.9f);
    m->process(full.data(), full.size() * 8);
    EXPECT_NEAR(m->getPeakDb(), 5.997, 0.005);
    // Fewer than 8 bits are ignored.
    std::unique_ptr<CDsdPeakMeter> n(enabledMeter());
    n->process(full.data(), 7);
    EXPECT_EQ(n->getPeakDb(), -200.0f);
}

TEST(MeterDsd, ModulatedSinesReadTheirLevel)
{
    // 50 % modulation reads 0 dB: a sine of amplitude a reads 20 log10(2a).
    for (double amplitude : {0.5, 0.25, 0.1}) {
        SCOPED_TRACE(amplitude);
        std::unique_ptr<CDsdPeakMeter> m(enabledMeter());
        const auto dsd = modulateSine(amplitude, 1000.0, 2822400.0, 2822400 / 8 / 50); // 20 ms
        m->process(dsd.data(), dsd.size() * 8);
        EXPECT_NEAR(m->getPeakDb(), 20 * std::log10(2 * amplitude), 0.6);
    }
}

TEST(MeterDsd, LargestExcursionSinceTheLastRead)
{
    std::unique_ptr<CDsdPeakMeter> m(enabledMeter());
    const auto loud = modulateSine(0.5, 1000.0, 2822400.0, 7056);
    const auto quiet = modulateSine(0.1, 1000.0, 2822400.0, 7056);
    m->process(quiet.data(), quiet.size() * 8);
    m->process(loud.data(), loud.size() * 8);
    m->process(quiet.data(), quiet.size() * 8);
    const float first = m->getPeakDb();
    EXPECT_NEAR(first, 0.0, 0.6);
    // No new data: the same position is read again.
    EXPECT_EQ(m->getPeakDb(), first);
    // The search restarted: only the quiet part counts now.
    m->process(quiet.data(), quiet.size() * 8);
    EXPECT_NEAR(m->getPeakDb(), -14.0, 0.6);
}

TEST(MeterDsd, EnableTwiceKeepsHoldResetsOnce)
{
    std::unique_ptr<CDsdPeakMeter> m(enabledMeter());
    std::vector<uint8_t> full(512, 0xFF);
    feedSteady(*m, full);
    m->setEnabled(true);
    EXPECT_NEAR(m->getPeakDb(), 6.0, 0.01);
    m->setHeld(true);
    m->setHeld(true);
    EXPECT_EQ(m->getPeakDb(), -200.0f);
    m->setHeld(false);
    // Reset: the read position is in the cleared start of the ring.
    EXPECT_EQ(m->getPeakDb(), -200.0f);
    feedSteady(*m, full);
    EXPECT_NEAR(m->getPeakDb(), 6.0, 0.01);
    m->clearPeak();
    EXPECT_EQ(m->getPeakDb(), -200.0f);
}

TEST(MeterDsd, RingSizedByRateSurvivesALateRead)
{
    EXPECT_EQ(CDsdPeakMeter::ringSizeForRate(2822400), 65536u);
    EXPECT_EQ(CDsdPeakMeter::ringSizeForRate(5644800), 131072u);
    EXPECT_EQ(CDsdPeakMeter::ringSizeForRate(11289600), 262144u);
    EXPECT_EQ(CDsdPeakMeter::ringSizeForRate(0), 65536u);
    EXPECT_EQ(CDsdPeakMeter(100).getRingSize(), 128u);
    // DSD256: a burst, then 0.1 s of silence (141120 bytes) before the read.
    const uint64_t rate = 11289600;
    std::vector<uint8_t> full(256, 0xFF);
    std::vector<uint8_t> silence(rate / 8 / 10, 0x96);
    std::unique_ptr<CDsdPeakMeter> sized(enabledMeter(CDsdPeakMeter::ringSizeForRate(rate)));
    std::unique_ptr<CDsdPeakMeter> fixed(enabledMeter(65536));
    for (auto* m : {sized.get(), fixed.get()}) {
        feedSteady(*m, full);
        m->process(silence.data(), silence.size() * 8);
    }
    EXPECT_NEAR(sized->getPeakDb(), 6.0, 0.01);
    EXPECT_EQ(fixed->getPeakDb(), -200.0f); // the small ring has lost the burst
}

TEST(MeterMultiTrack, OneMeterPerChannel)
{
    CMultiTrackPeakMeter meters;
    meters.addMeter(enabledMeter());
    meters.addMeter(enabledMeter());
    EXPECT_EQ(meters.getCount(), 2u);
    EXPECT_EQ(meters.getMeter(2), nullptr);
    meters.removeMeter(2);
    EXPECT_EQ(meters.getCount(), 2u);
    std::vector<uint8_t> full(512, 0xFF), silence(512, 0x96);
    const uint8_t* planes[2] = {full.data(), silence.data()};
    meters.process(planes, 512 * 8);
    meters.getMeter(0)->getPeakDb();
    meters.process(planes, 512 * 8);
    EXPECT_NEAR(meters.getMeter(0)->getPeakDb(), 6.0, 0.01);
    EXPECT_EQ(meters.getMeter(1)->getPeakDb(), -200.0f);
    CPeakMeterBase* second = meters.getMeter(1);
    meters.removeMeter(0);
    EXPECT_EQ(meters.getCount(), 1u);
    EXPECT_EQ(meters.getMeter(0), second);
}

// A meter removed while the audio thread may still walk the previous list stays alive until that list has been
// handed back; it is deleted at a later change (or with the container), never under the audio thread.
TEST(MeterMultiTrack, RemovedMeterOutlivesTheListTheAudioThreadHolds)
{
    struct CountedMeter : CDsdPeakMeter {
        int* deletions;
        explicit CountedMeter(int* d) : CDsdPeakMeter(65536), deletions(d) { setEnabled(true); }
        ~CountedMeter() override { ++*deletions; }
    };
    int deletions = 0;
    {
        CMultiTrackPeakMeter meters;
        meters.addMeter(new CountedMeter(&deletions));
        meters.addMeter(new CountedMeter(&deletions));
        std::vector<uint8_t> full(512, 0xFF);
        const uint8_t* planes[2] = {full.data(), full.data()};
        meters.process(planes, 512 * 8); // the audio thread now holds the two-meter list
        meters.removeMeter(0);
        EXPECT_EQ(meters.getCount(), 1u);
        EXPECT_EQ(deletions, 0) << "the audio thread's list still refers to it";
        meters.process(planes, 512 * 8); // takes the new list, hands the old one back
        EXPECT_EQ(deletions, 0);
        meters.addMeter(new CountedMeter(&deletions)); // the next change collects the old list
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(meters.getCount(), 2u);
    }
    EXPECT_EQ(deletions, 3);
}

TEST(MeterThreads, ReadAndHoldWhileProcessing)
{
    std::unique_ptr<CDsdPeakMeter> m(enabledMeter());
    const auto dsd = modulateSine(0.25, 1000.0, 2822400.0, 4096);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done.load())
            m->process(dsd.data(), dsd.size() * 8);
    });
    bool inRange = true;
    for (int i = 0; i < 2000; ++i) {
        const float db = m->getPeakDb();
        if (!(db == -200.0f || (db > -40.0f && db < 1.0f)))
            inRange = false;
        if (i % 100 == 0)
            m->setHeld(i % 200 == 0);
    }
    done = true;
    audio.join();
    EXPECT_TRUE(inRange);
}

namespace
{
// The detector written out byte by byte, as plainly as it reads: the ring, the moving sum of the delayed 6-byte
// window taken as +1/-1 bits, and the position of the largest excursion. Its reading uses the meter's own filter.
class ReferenceDsdDetector
{
public:
    explicit ReferenceDsdDetector(uint64_t ringBytes) : ring(ringBytes, 0x96), mask(ringBytes - 1) {}

    void feed(const uint8_t* bytes, uint64_t count)
    {
        for (uint64_t i = 0; i < count; ++i) {
            ring[position & mask] = bytes[i];
            const uint64_t m = position - static_cast<uint64_t>(CDsdToPeakValueBase::kDetectorDelay);
            sum += bitSum(ring[m & mask]) - bitSum(ring[(m - 6) & mask]);
            if (std::fabs(sum) > peak) {
                peak = std::fabs(sum);
                peakPosition = position;
            }
            ++position;
        }
    }
    float readDb()
    {
        uint8_t window[CDsdToPeakValueBase::kWindowBytes];
        for (int i = 0; i < CDsdToPeakValueBase::kWindowBytes; ++i)
            window[i] = ring[(peakPosition - (CDsdToPeakValueBase::kWindowBytes - 1) + i) & mask];
        peak = -1.0f;
        const double magnitude = std::fabs(static_cast<double>(CDsdToPeakValueBase::computeWindowValue(window)));
        return magnitude > 0.0 ? static_cast<float>(20.0 * std::log10(magnitude)) : -200.0f;
    }

private:
    static float bitSum(uint8_t x) { return static_cast<float>(2 * __builtin_popcount(x) - 8); }

    std::vector<uint8_t> ring;
    uint64_t mask;
    uint64_t position = CDsdToPeakValueBase::kWindowBytes;
    uint64_t peakPosition = CDsdToPeakValueBase::kWindowBytes - 1;
    float peak = -1.0f;
    float sum = 0.0f;
};
} // namespace

// The meter's block-wise detector finds the same peaks as the byte-by-byte model, for every block size, on the
// smallest ring and on a normal one.
TEST(MeterDsd, BlockDetectorMatchesTheByteByByteModel)
{
    for (const uint64_t ringBytes : {uint64_t{64}, uint64_t{65536}}) {
        std::unique_ptr<CDsdPeakMeter> meter(enabledMeter(ringBytes));
        meter->reset();
        ReferenceDsdDetector reference(meter->getRingSize());
        uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        std::vector<uint8_t> block;
        for (int round = 0; round < 400; ++round) {
            block.resize(1 + next() % 300);
            // Bursts of dense ones or zeros between noise, so that peaks move around.
            const uint8_t bias = round % 7 == 0 ? 0xFF : (round % 11 == 0 ? 0x00 : 0);
            for (auto& b : block)
                b = bias != 0 || round % 11 == 0 ? static_cast<uint8_t>(bias | (next() & 0x11)) : next() & 0xFF;
            meter->processDsd(block.data(), block.size() * 8);
            reference.feed(block.data(), block.size());
            if (round % 5 == 4) {
                ASSERT_FLOAT_EQ(meter->getPeakDb(), reference.readDb()) << "ring " << ringBytes << " round " << round;
            }
        }
    }
}

#pragma once
// Recovers the audio level of a one-bit stream: a ring of the latest DSD bytes and a 384-tap low-pass
// (30 kHz at 2822400 Hz, Kaiser window, gain 2 so that 50 % modulation reads 0 dB).
#include <cstdint>
#include <memory>

class CDsdToPeakValueBase
{
public:
    static constexpr int kTaps = 384;
    static constexpr int kWindowBytes = 48;
    static constexpr int kDetectorDelay = 21;

    /// ringBytes is rounded up to a power of two of at least 64 bytes.
    explicit CDsdToPeakValueBase(uint64_t ringBytes);
    virtual ~CDsdToPeakValueBase();
    CDsdToPeakValueBase(const CDsdToPeakValueBase&) = delete;
    CDsdToPeakValueBase& operator=(const CDsdToPeakValueBase&) = delete;

    /// The whole ring becomes the silence pattern 0x96.
    virtual void clearRing();
    virtual void processDsd(const uint8_t* bytes, uint64_t bits) = 0;

    /// Filter output over the 48 bytes ending at ring position p.
    float computeValue(uint64_t p) const;
    /// Filter output over 48 bytes of stream, earliest first.
    static float computeWindowValue(const uint8_t* window);
    uint64_t getRingSize() const { return ringSize; }
    /// The first half of the symmetric filter (192 coefficients).
    static const float* coefficientTable();

protected:
    struct Params {
        const float* table;
        std::unique_ptr<uint8_t[]> ring;
        uint64_t mask;
        int32_t windowBytes;
    };
    std::unique_ptr<Params> params;
    int32_t detectorDelay = kDetectorDelay;
    uint64_t ringSize;
};

#pragma once
// The strategy for DSD sources: the player thread copies the input's DSD bytes into the ring (byte mode); the
// render thread turns them into floats at the output rate with a DSD-to-float converter: direct at the same
// rate (the source's bits, filtered only while the total gain is above 0 dB), decimating from twice the rate,
// interpolating from half the rate. Rates four or eight times apart are converted in steps: the converter for
// the first factor of two, then float stages halving or doubling the rate. Any other pair is refused
// (isConversionSupported false): the ring is consumed at the source's pace and silence delivered, never the
// source at the wrong speed.
#include "engine/player/strategies/CAudioFilePlayerDsdOutputBufferingBase.h"

#include <memory>
#include <vector>

class CDsdPlayerDynamicControl;
class CFirLpfBase;
class CFsConverterDsdBase;
class CFsConverterDsdDirect;
class CSimpleBufferDsd;
class CSimpleBufferPcm;

class CAudioFilePlayerDsdOutputDsdBuffering : public CAudioFilePlayerDsdOutputBufferingBase
{
public:
    static constexpr uint64_t kBufferBytes = 16384;
    /// Float stages after the converter, at most: rates up to eight times apart.
    static constexpr int kMaxSteps = 2;

    /// Switches the ring to byte mode (which clears it) and starts with a direct converter.
    CAudioFilePlayerDsdOutputDsdBuffering(CRingBufferUnit* ring, CDsdPlayerDynamicControl* dynamicControl);
    ~CAudioFilePlayerDsdOutputDsdBuffering() override;

    void reset() override;
    double getDelaySeconds() override;
    bool isFiltering() override;
    int64_t produce() override;
    int64_t render(float** planes, int64_t count) override;
    void rebuild() override;
    bool isConversionSupported() const override { return supported; }

    const CFsConverterDsdBase* getConverter() const { return converter.get(); }
    /// Float stages after the converter: positive doubling, negative halving, 0 none.
    int getSteps() const { return steps; }

protected:
    CAudioFilePlayerDsdOutputDsdBuffering(CRingBufferUnit* ring, CDsdPlayerDynamicControl* dynamicControl,
                                          uint64_t bufferBytes, bool highQuality);

private:
    /// Makes n output samples (a whole number of quanta) into planes; returns the samples made.
    int64_t make(float** planes, int64_t n);
    /// Converts count output samples' worth of ring bytes; returns the samples made.
    int64_t convertChunk(float** planes, int64_t count);
    /// Refused pair: consumes the ring at the source's pace and delivers silence.
    int64_t consumeSilently(float** planes, int64_t count);
    /// Output samples per quantum (a whole number of input bytes).
    int64_t quantum() const;
    void setConverter(std::unique_ptr<CFsConverterDsdBase> next, CFsConverterDsdDirect* direct);

    CDsdPlayerDynamicControl* dynamicControl; // not owned
    bool highQuality;
    std::unique_ptr<CSimpleBufferDsd> readBuffer;
    std::unique_ptr<CSimpleBufferDsd> renderBuffer;
    std::unique_ptr<CFsConverterDsdBase> converter;
    CFsConverterDsdDirect* directConverter = nullptr; // the converter when it is a registered direct one
    std::vector<std::unique_ptr<CFirLpfBase>> stages;
    std::unique_ptr<CSimpleBufferPcm> stageBufferA;
    std::unique_ptr<CSimpleBufferPcm> stageBufferB;
    int steps = 0;
    bool supported = true;
    uint64_t skipRemainder = 0; // refused pair: source bits owed below one byte (x output rate)
};

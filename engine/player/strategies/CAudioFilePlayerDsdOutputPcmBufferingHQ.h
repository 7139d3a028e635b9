#pragma once
// The high-quality strategy for PCM sources: on the player thread one or two filter stages (120 dB stop band,
// the first at -6 dB) bring the input to a ring rate that is an integer fraction of the output's DSD rate; on
// the render thread a linear interpolation by that integer factor fills a ring at the DSD rate, from which each
// block takes exactly what it asks for. A source rate outside the table first goes through a front stage with the
// table's quality (FrontStages.h) to a source rate of the table, as in the PCM-output player's high-quality
// converter: an integer oversampler below it (8 to 32 kHz, 64 kHz), an integer decimator above it (352.8, 384,
// 705.6 and 768 kHz), one rational stage where no integer factor leads into it (37.8 kHz). Other pairs (a source
// rate sharing no small ratio with the table's, or an output rate it does not list) take the light strategy's
// arbitrary-ratio stage to 176400 Hz instead, as that converter falls back to the light path.
#include "engine/player/strategies/CAudioFilePlayerDsdOutputBufferingBase.h"

#include <memory>

class CFirLpfBase;
class CLinearInterpolation;
class CRingBufferPcm;
class CSimpleBufferPcm;

class CAudioFilePlayerDsdOutputPcmBufferingHQ : public CAudioFilePlayerDsdOutputBufferingBase
{
public:
    static constexpr uint64_t kRenderSamples = 65536;
    static constexpr uint64_t kReadSamples = 16384;
    static constexpr uint64_t kDsdRateRingSamples = 524288;

    /// One row of the stage table. A stage is an oversampling filter (down 1) or a rational converter.
    struct Stage {
        int32_t up = 0;
        int32_t down = 1;
        int32_t taps = 0;
        int32_t rate = 0;
        int32_t cutoff = 0;
    };
    struct Row {
        uint64_t source;
        uint64_t output;
        Stage stage1;
        Stage stage2; // up 0: none
        int32_t factor;
        uint32_t ringRate;
    };

    /// Switches the ring to unit mode (which clears it).
    explicit CAudioFilePlayerDsdOutputPcmBufferingHQ(CRingBufferUnit* ring);
    ~CAudioFilePlayerDsdOutputPcmBufferingHQ() override;

    void reset() override;
    double getDelaySeconds() override;
    bool isFiltering() override { return true; }
    int64_t produce() override;
    int64_t produceTail() override;
    int64_t render(float** planes, int64_t count) override;
    void rebuild() override;

    /// The table row for a pair, or null.
    static const Row* findRow(uint64_t source, uint64_t output);
    /// The stage in front of the table's stages, null when there is none.
    const CFirLpfBase* getFrontStage() const { return frontStage.get(); }
    double getRingRate() const { return ringRate; }
    int64_t getInterpolatorFactor() const;
    bool hasStage2() const { return stage2 != nullptr; }
    /// True when the pair is outside the table and the light stage serves it.
    bool isUsingFallback() const { return fallback; }

private:
    /// Runs `got` frames of the read buffer through the stages and writes them to the ring.
    int64_t toRing(int64_t got);

    std::unique_ptr<CSimpleBufferPcm> renderBuffer;
    std::unique_ptr<CSimpleBufferPcm> interpolatedBuffer;
    std::unique_ptr<CSimpleBufferPcm> readBuffer;
    std::unique_ptr<CSimpleBufferPcm> stageBuffer;
    std::unique_ptr<CRingBufferPcm> dsdRateRing;
    std::unique_ptr<CLinearInterpolation> interpolator;
    std::unique_ptr<CFirLpfBase> frontStage;
    std::unique_ptr<CFirLpfBase> stage1;
    std::unique_ptr<CFirLpfBase> stage2;
    double inputRatio = 0.0;
    double ringRate = 352800.0;
    bool fallback = false;
};

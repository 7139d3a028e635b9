#pragma once
// Ten-band equaliser for one channel: ten band designers and five two-biquad stages. Only bands that are not flat
// occupy a slot (slot s is biquad s % 2 of stage s / 2); stages without a band are skipped.
//
// Threads: the setters (one thread at a time; they serialise among themselves) design the bands and publish a
// complete set of stage coefficients; process, on the audio thread, takes the newest set at the start of a block,
// without a lock. Once the equaliser has started filtering a stream, changes never jump: coefficients glide to
// their new values and stages fade in and out of the chain, over 15 ms. Changes made before the first block, after
// reset() or with a new sample rate take effect at once. A band's gain, frequency or Q change glides its biquad's
// coefficients; a band that leaves a biquad fades out of it and one that takes a biquad fades in (one after the
// other when a band moves into a freed slot); a stage that joins or leaves the chain fades against its own input.
#include "engine/dsp/eq/C2BandEqualizerDoublePrecision.h"
#include "engine/dsp/eq/CEqualizerCoefficient.h"
#include "engine/dsp/realtime/CRealTimeHandover.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class C10BandEqualizerDoublePrecision
{
public:
    static constexpr int kBands = 10;
    static constexpr int kStages = 5;
    /// Length of a coefficient glide or a stage's fade.
    static constexpr double kGlideSeconds = 0.015;

    C10BandEqualizerDoublePrecision();
    virtual ~C10BandEqualizerDoublePrecision();
    C10BandEqualizerDoublePrecision(const C10BandEqualizerDoublePrecision&) = delete;
    C10BandEqualizerDoublePrecision& operator=(const C10BandEqualizerDoublePrecision&) = delete;

    // Band 0 to 9; any other band changes nothing and returns the value passed.
    double setFrequency(int band, double hz);
    double setQ(int band, double q);
    double setGain(int band, double db);
    int setType(int type, int band);
    int setShelfSide(int side, int band);
    /// Designs every band for the stream's rate; the stages start the new stream from a cleared state.
    double setSampleRate(double rate);
    double getSampleRate() const;

    /// Audio thread: filters one channel's samples in place with the newest published set. Without an active
    /// stage the samples are left untouched.
    int32_t process(float* samples, int32_t count);
    /// Clears the running state of all stages at the start of the next block; the next block also takes the
    /// newest settings at once. May be called from any thread.
    virtual void reset();
    /// Audio thread: true while a stage filters (also while it fades out).
    bool isProcessing() const;

    // Setter side: the designers and the placement of the bands.
    const CEqualizerCoefficient* getDesigner(int band) const;
    int getSlotOfBand(int band) const;
    int getBandInSlot(int slot) const;
    bool isStageActive(int stage) const;

protected:
    CEqualizerCoefficient* designers[kBands] = {};

private:
    /// Everything the audio thread needs of the settings, published as one piece.
    struct StageSet {
        EqBiquadCoefficients coefficients[kStages][2];
        int8_t bands[kStages][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}; // band in each biquad
        bool active[kStages] = {};
        uint32_t stageResets[kStages] = {}; // bumped by a type or shelf-side change of one of the stage's bands
        uint32_t streams = 0;               // bumped by a new sample rate
        int32_t glideSamples = 1;
    };

    void placeBand(int band, bool resetState);
    void loadBand(int band, int slot, bool resetState);
    void publish();
    static bool validBand(int band) { return band >= 0 && band < kBands; }

    // Audio thread.
    void update(const StageSet& set);
    void updateBiquad(const StageSet& set, int stage, int which, bool glide);
    void restart();

    // Setter side, under setterMutex.
    mutable std::mutex setterMutex;
    // slotTable[i][0]: slot of band i; slotTable[i][1]: band in slot i; -1 = none.
    int32_t slotTable[kBands][2];
    StageSet setting;
    double sampleRate = CEqualizerCoefficient::kDefaultDesignRate;
    CRealTimeHandover<StageSet> sets;
    std::atomic<uint32_t> resetRequests{0};

    // Audio thread.
    C2BandEqualizerDoublePrecision stages[kStages];
    int8_t heldBands[kStages][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}; // band loaded in each biquad
    uint32_t seenStageResets[kStages] = {};
    uint32_t seenStreams = 0;
    uint32_t seenResetRequests = 0;
    bool primed = false; // a block has been filtered since construction, reset or a new rate
};

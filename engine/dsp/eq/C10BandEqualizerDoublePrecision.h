#pragma once
// Ten-band equaliser for one channel: ten band designers and five two-biquad stages. Only bands that
// are not flat occupy a slot (slot s is biquad s % 2 of stage s / 2); stages without a band are skipped.
#include "eq/C2BandEqualizerDoublePrecision.h"
#include "eq/CEqualizerCoefficient.h"
#include "file/CCriticalSection.h"

#include <cstdint>
#include <memory>

class C10BandEqualizerDoublePrecision
{
public:
    static constexpr int kBands = 10;
    static constexpr int kStages = 5;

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
    /// Designs every band for the stream's rate, reloads the stages and clears their state.
    double setSampleRate(double rate);
    double getSampleRate() const { return sampleRate; }

    /// Filters one channel's samples in place under the equaliser's lock.
    int32_t process(float* samples, int32_t count);
    /// Zeroes the running state of all stages.
    virtual void reset();

    const CEqualizerCoefficient* getDesigner(int band) const;
    int getSlotOfBand(int band) const;
    int getBandInSlot(int slot) const;
    bool isStageActive(int stage) const;

protected:
    CEqualizerCoefficient* designers[kBands] = {};

private:
    void placeBand(int band, bool resetState);
    void loadBand(int band, int slot, bool resetState);
    static bool validBand(int band) { return band >= 0 && band < kBands; }

    // slotTable[i][0]: slot of band i; slotTable[i][1]: band in slot i; -1 = none.
    int32_t slotTable[kBands][2];
    C2BandEqualizerDoublePrecision stages[kStages];
    CCriticalSection lock;
    double sampleRate = CEqualizerCoefficient::kDefaultDesignRate;
};

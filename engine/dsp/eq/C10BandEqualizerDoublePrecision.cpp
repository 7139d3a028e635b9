#include "eq/C10BandEqualizerDoublePrecision.h"

C10BandEqualizerDoublePrecision::C10BandEqualizerDoublePrecision()
{
    for (auto& entry : slotTable) {
        entry[0] = -1;
        entry[1] = -1;
    }
}

C10BandEqualizerDoublePrecision::~C10BandEqualizerDoublePrecision()
{
    for (auto* designer : designers)
        delete designer;
}

// The setters take the lock for the whole change: designers and the slot table may then be changed
// from more than one thread (band gains from the user interface, the rate from the player).
double C10BandEqualizerDoublePrecision::setFrequency(int band, double hz)
{
    if (!validBand(band) || designers[band] == nullptr)
        return hz;
    CScopedCriticalSection guard(lock);
    if (designers[band]->getFrequency() == hz)
        return hz;
    const double result = designers[band]->setFrequency(hz);
    placeBand(band, false);
    return result;
}

double C10BandEqualizerDoublePrecision::setQ(int band, double q)
{
    if (!validBand(band) || designers[band] == nullptr)
        return q;
    CScopedCriticalSection guard(lock);
    if (designers[band]->getQ() == q)
        return q;
    const double result = designers[band]->setQ(q);
    placeBand(band, false);
    return result;
}

double C10BandEqualizerDoublePrecision::setGain(int band, double db)
{
    if (!validBand(band) || designers[band] == nullptr)
        return db;
    CScopedCriticalSection guard(lock);
    if (designers[band]->getGain() == db)
        return db;
    const double result = designers[band]->setGain(db);
    placeBand(band, false);
    return result;
}

int C10BandEqualizerDoublePrecision::setType(int type, int band)
{
    if (!validBand(band) || designers[band] == nullptr)
        return type;
    CScopedCriticalSection guard(lock);
    if (designers[band]->getType() == type)
        return type;
    const int result = designers[band]->setType(type);
    placeBand(band, true);
    return result;
}

int C10BandEqualizerDoublePrecision::setShelfSide(int side, int band)
{
    if (!validBand(band) || designers[band] == nullptr)
        return side;
    CScopedCriticalSection guard(lock);
    if (designers[band]->getShelfMode() == side)
        return side;
    const int result = designers[band]->setShelfMode(side);
    placeBand(band, true);
    return result;
}

double C10BandEqualizerDoublePrecision::setSampleRate(double rate)
{
    if (!(rate > 0.0))
        return sampleRate;
    CScopedCriticalSection guard(lock);
    if (rate == sampleRate)
        return sampleRate;
    sampleRate = rate;
    for (int band = 0; band < kBands; ++band) {
        if (designers[band] == nullptr)
            continue;
        designers[band]->setSampleRate(rate);
        if (slotTable[band][0] >= 0)
            loadBand(band, slotTable[band][0], false);
    }
    // A new rate means a new stream: delay values of the old design would ring out as a click.
    for (auto& stage : stages)
        stage.reset();
    return sampleRate;
}

void C10BandEqualizerDoublePrecision::placeBand(int band, bool resetState)
{
    const int slot = slotTable[band][0];
    if (!designers[band]->isBypassed()) {
        int target = slot;
        if (target < 0) {
            for (int s = 0; s < kBands; ++s) {
                if (slotTable[s][1] == -1) {
                    target = s;
                    break;
                }
            }
            slotTable[band][0] = target;
            slotTable[target][1] = band;
        }
        loadBand(band, target, resetState);
        return;
    }
    if (slot < 0)
        return;
    int from = -1;
    if (slot < 2) {
        // Keep stage 0 busy: a band of stage 1 moves into the freed slot.
        if (slotTable[3][1] >= 0)
            from = 3;
        else if (slotTable[2][1] >= 0)
            from = 2;
    }
    if (from < 0) {
        slotTable[band][0] = -1;
        slotTable[slot][1] = -1;
        loadBand(band, slot, resetState);
        return;
    }
    const int moved = slotTable[from][1];
    slotTable[band][0] = -1;
    slotTable[from][1] = -1;
    loadBand(band, from, resetState);
    slotTable[slot][1] = moved;
    slotTable[moved][0] = slot;
    loadBand(moved, slot, resetState);
    // The slot's delay values belong to the band that left it; the moved band starts its biquad afresh
    // instead of ringing out another filter's state (a loud click otherwise).
    {
        CScopedCriticalSection guard(lock);
        stages[slot / 2].resetBiquad(slot % 2);
    }
}

void C10BandEqualizerDoublePrecision::loadBand(int band, int slot, bool resetState)
{
    EqBiquadCoefficients c;
    designers[band]->getCoefficients(c);
    CScopedCriticalSection guard(lock);
    const int stageIndex = slot / 2;
    if (stageIndex >= kStages)
        return;
    C2BandEqualizerDoublePrecision& stage = stages[stageIndex];
    stage.setCoefficients(c, slot % 2);
    const bool active = slotTable[2 * stageIndex][1] >= 0 || slotTable[2 * stageIndex + 1][1] >= 0;
    if (active != stage.isActive()) {
        stage.setActive(active);
        if (resetState || !active)
            stage.reset();
    } else if (resetState) {
        stage.reset();
    }
}

int32_t C10BandEqualizerDoublePrecision::process(float* samples, int32_t count)
{
    CScopedCriticalSection guard(lock);
    for (auto& stage : stages) {
        if (stage.isActive())
            stage.process(samples, count);
    }
    return count;
}

void C10BandEqualizerDoublePrecision::reset()
{
    CScopedCriticalSection guard(lock);
    for (auto& stage : stages)
        stage.reset();
}

const CEqualizerCoefficient* C10BandEqualizerDoublePrecision::getDesigner(int band) const
{
    return validBand(band) ? designers[band] : nullptr;
}

int C10BandEqualizerDoublePrecision::getSlotOfBand(int band) const
{
    return validBand(band) ? slotTable[band][0] : -1;
}

int C10BandEqualizerDoublePrecision::getBandInSlot(int slot) const
{
    return validBand(slot) ? slotTable[slot][1] : -1;
}

bool C10BandEqualizerDoublePrecision::isStageActive(int stage) const
{
    return stage >= 0 && stage < kStages && stages[stage].isActive();
}

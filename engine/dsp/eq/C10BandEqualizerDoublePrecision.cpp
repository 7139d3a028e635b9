#include "engine/dsp/eq/C10BandEqualizerDoublePrecision.h"

#include <algorithm>
#include <cmath>

namespace
{
bool sameCoefficients(const EqBiquadCoefficients& a, const EqBiquadCoefficients& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

int32_t glideSamplesFor(double rate)
{
    return std::max(1, static_cast<int32_t>(std::lround(C10BandEqualizerDoublePrecision::kGlideSeconds * rate)));
}
} // namespace

C10BandEqualizerDoublePrecision::C10BandEqualizerDoublePrecision()
{
    for (auto& entry : slotTable) {
        entry[0] = -1;
        entry[1] = -1;
    }
    setting.glideSamples = glideSamplesFor(sampleRate);
    sets.publish(std::make_unique<StageSet>(setting));
}

C10BandEqualizerDoublePrecision::~C10BandEqualizerDoublePrecision()
{
    for (auto* designer : designers)
        delete designer;
}

// The setters hold the setter lock for the whole change: designers and the slot table may be changed from more
// than one thread (band gains from the user interface, the rate from the player). The audio thread never takes it.
double C10BandEqualizerDoublePrecision::setFrequency(int band, double hz)
{
    if (!validBand(band) || designers[band] == nullptr)
        return hz;
    std::lock_guard<std::mutex> guard(setterMutex);
    if (designers[band]->getFrequency() == hz)
        return hz;
    const double result = designers[band]->setFrequency(hz);
    placeBand(band, false);
    publish();
    return result;
}

double C10BandEqualizerDoublePrecision::setQ(int band, double q)
{
    if (!validBand(band) || designers[band] == nullptr)
        return q;
    std::lock_guard<std::mutex> guard(setterMutex);
    if (designers[band]->getQ() == q)
        return q;
    const double result = designers[band]->setQ(q);
    placeBand(band, false);
    publish();
    return result;
}

double C10BandEqualizerDoublePrecision::setGain(int band, double db)
{
    if (!validBand(band) || designers[band] == nullptr)
        return db;
    std::lock_guard<std::mutex> guard(setterMutex);
    if (designers[band]->getGain() == db)
        return db;
    const double result = designers[band]->setGain(db);
    placeBand(band, false);
    publish();
    return result;
}

int C10BandEqualizerDoublePrecision::setType(int type, int band)
{
    if (!validBand(band) || designers[band] == nullptr)
        return type;
    std::lock_guard<std::mutex> guard(setterMutex);
    if (designers[band]->getType() == type)
        return type;
    const int result = designers[band]->setType(type);
    placeBand(band, true);
    publish();
    return result;
}

int C10BandEqualizerDoublePrecision::setShelfSide(int side, int band)
{
    if (!validBand(band) || designers[band] == nullptr)
        return side;
    std::lock_guard<std::mutex> guard(setterMutex);
    if (designers[band]->getShelfMode() == side)
        return side;
    const int result = designers[band]->setShelfMode(side);
    placeBand(band, true);
    publish();
    return result;
}

double C10BandEqualizerDoublePrecision::setSampleRate(double rate)
{
    std::lock_guard<std::mutex> guard(setterMutex);
    if (!(rate > 0.0) || rate == sampleRate)
        return sampleRate;
    sampleRate = rate;
    for (int band = 0; band < kBands; ++band) {
        if (designers[band] == nullptr)
            continue;
        designers[band]->setSampleRate(rate);
        if (slotTable[band][0] >= 0)
            loadBand(band, slotTable[band][0], false);
    }
    // A new rate means a new stream: histories of the old design would ring out as a click.
    ++setting.streams;
    setting.glideSamples = glideSamplesFor(rate);
    publish();
    return sampleRate;
}

double C10BandEqualizerDoublePrecision::getSampleRate() const
{
    std::lock_guard<std::mutex> guard(setterMutex);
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
    // On the audio thread the flat band fades out of the slot and the moved band then fades in, while the slot it
    // leaves fades out.
    const int moved = slotTable[from][1];
    slotTable[band][0] = -1;
    slotTable[from][1] = -1;
    loadBand(band, from, resetState);
    slotTable[slot][1] = moved;
    slotTable[moved][0] = slot;
    loadBand(moved, slot, resetState);
}

void C10BandEqualizerDoublePrecision::loadBand(int band, int slot, bool resetState)
{
    const int stageIndex = slot / 2;
    if (stageIndex >= kStages)
        return;
    designers[band]->getCoefficients(setting.coefficients[stageIndex][slot % 2]);
    setting.bands[stageIndex][slot % 2] = static_cast<int8_t>(slotTable[slot][1]);
    setting.active[stageIndex] = slotTable[2 * stageIndex][1] >= 0 || slotTable[2 * stageIndex + 1][1] >= 0;
    // A stage that falls idle fades out first; the audio thread clears it when the fade has ended.
    if (resetState)
        ++setting.stageResets[stageIndex];
}

void C10BandEqualizerDoublePrecision::publish()
{
    sets.publish(std::make_unique<StageSet>(setting));
}

void C10BandEqualizerDoublePrecision::reset()
{
    resetRequests.fetch_add(1, std::memory_order_release);
}

void C10BandEqualizerDoublePrecision::restart()
{
    for (int s = 0; s < kStages; ++s) {
        stages[s].reset();
        stages[s].setActive(false);
        stages[s].setWet(1.0);
        heldBands[s][0] = heldBands[s][1] = -1;
    }
    primed = false;
}

void C10BandEqualizerDoublePrecision::updateBiquad(const StageSet& set, int s, int q, bool glide)
{
    C2BandEqualizerDoublePrecision& stage = stages[s];
    const int8_t want = set.bands[s][q];
    const int32_t length = glide ? set.glideSamples : 0;
    if (want == heldBands[s][q]) {
        // The same band: its coefficients glide to the new design (a boost keeps its poles, a cut moves them a
        // little), and a fade-out begun for a change since withdrawn turns back.
        if (want >= 0) {
            if (!sameCoefficients(stage.getTargetCoefficients(q), set.coefficients[s][q]))
                stage.rampCoefficients(set.coefficients[s][q], q, length);
            stage.fadeBiquadMix(q, 1.0, length);
        }
        return;
    }
    // Another band (or none): the present band fades out first; then the biquad starts afresh with the new design
    // and fades it in.
    if (heldBands[s][q] >= 0 && glide && (stage.getBiquadMix(q) > 0.0 || stage.isBiquadGliding(q))) {
        stage.fadeBiquadMix(q, 0.0, length);
        return;
    }
    stage.setCoefficients(set.coefficients[s][q], q);
    stage.resetBiquad(q);
    heldBands[s][q] = want;
    stage.setBiquadMix(q, glide && want >= 0 ? 0.0 : 1.0);
    stage.fadeBiquadMix(q, 1.0, length);
}

void C10BandEqualizerDoublePrecision::update(const StageSet& set)
{
    if (set.streams != seenStreams) {
        seenStreams = set.streams;
        restart();
    }
    const bool glide = primed;
    const int32_t length = glide ? set.glideSamples : 0;
    for (int s = 0; s < kStages; ++s) {
        C2BandEqualizerDoublePrecision& stage = stages[s];
        const bool stageReset = set.stageResets[s] != seenStageResets[s];
        seenStageResets[s] = set.stageResets[s];
        if (set.active[s] && (!stage.isActive() || stageReset)) {
            // A stage that joins (or restarts after a change of filter type) begins from a cleared state with its
            // designs in place; a stage joining a running stream fades in against its own input.
            const bool joining = !stage.isActive();
            stage.reset();
            for (int q = 0; q < 2; ++q) {
                stage.setCoefficients(set.coefficients[s][q], q);
                stage.setBiquadMix(q, 1.0);
                heldBands[s][q] = set.bands[s][q];
            }
            if (joining) {
                stage.setWet(glide ? 0.0 : 1.0);
                stage.setActive(true);
            }
            stage.fadeWet(1.0, length);
        } else if (set.active[s]) {
            stage.fadeWet(1.0, length);
            updateBiquad(set, s, 0, glide);
            updateBiquad(set, s, 1, glide);
        } else if (stage.isActive()) {
            // Leaving: the stage's output fades to its input with its designs unchanged.
            stage.fadeWet(0.0, length);
            if (!stage.isGliding() && stage.getWet() == 0.0) {
                stage.reset();
                stage.setActive(false);
                stage.setWet(1.0);
                heldBands[s][0] = heldBands[s][1] = -1;
            }
        }
    }
}

int32_t C10BandEqualizerDoublePrecision::process(float* samples, int32_t count)
{
    const StageSet& set = *sets.acquire();
    const uint32_t resets = resetRequests.load(std::memory_order_acquire);
    if (resets != seenResetRequests) {
        seenResetRequests = resets;
        restart();
    }
    // Every block: changes take several blocks to complete (a band fades out, then the next one in).
    update(set);
    for (auto& stage : stages)
        if (stage.isActive())
            stage.process(samples, count);
    if (count > 0 && samples != nullptr)
        primed = true;
    return count;
}

bool C10BandEqualizerDoublePrecision::isProcessing() const
{
    for (const auto& stage : stages)
        if (stage.isActive())
            return true;
    return false;
}

const CEqualizerCoefficient* C10BandEqualizerDoublePrecision::getDesigner(int band) const
{
    return validBand(band) ? designers[band] : nullptr;
}

int C10BandEqualizerDoublePrecision::getSlotOfBand(int band) const
{
    std::lock_guard<std::mutex> guard(setterMutex);
    return validBand(band) ? slotTable[band][0] : -1;
}

int C10BandEqualizerDoublePrecision::getBandInSlot(int slot) const
{
    std::lock_guard<std::mutex> guard(setterMutex);
    return validBand(slot) ? slotTable[slot][1] : -1;
}

bool C10BandEqualizerDoublePrecision::isStageActive(int stage) const
{
    std::lock_guard<std::mutex> guard(setterMutex);
    return stage >= 0 && stage < kStages && setting.active[stage];
}

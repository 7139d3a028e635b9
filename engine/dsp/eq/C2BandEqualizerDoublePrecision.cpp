/*
 * Runs two biquads in series over one channel, in place, with three kinds of glide: coefficients
 * towards a new design, each biquad's mix with its own input, and the wet share of the whole stage
 * against the stage's input. The set calls take effect at once and cancel the matching glide; the
 * ramp and fade calls start from the present value and are advanced sample by sample in process.
 * Process picks a plain loop when nothing glides and all shares are 1.0, and the gliding loop
 * otherwise. There is no lock, so the calls that change the stage belong on the thread that runs
 * process.
 */
#include "engine/dsp/eq/C2BandEqualizerDoublePrecision.h"

#include <cmath>

namespace
{
constexpr double kTiny = 1e-30;

// In silence the feedback decays towards denormal numbers, which many processors handle far more
// slowly; 1e-30 lies far below anything audible.
void flushTiny(double& v)
{
    if (std::fabs(v) < kTiny)
        v = 0.0;
}
} // namespace

struct C2BandEqualizerDoublePrecision::Block {
    struct Biquad {
        // b0 b1 b2 a1 a2, for y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
        double c[5] = {1.0, 0.0, 0.0, 0.0, 0.0};
        // While rampLeft is above 0, c moves by step per sample towards target; at 0 the two are
        // equal.
        double target[5] = {1.0, 0.0, 0.0, 0.0, 0.0};
        double step[5] = {};
        int32_t rampLeft = 0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        // Share of the filtered output in what the biquad passes on.
        double mix = 1.0;
        double mixTarget = 1.0;
        double mixStep = 0.0;
        int32_t mixLeft = 0;

        double run(double x)
        {
            const double y = c[0] * x + c[1] * x1 + c[2] * x2 + c[3] * y1 + c[4] * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
        /// One sample with the glide and the fade: the filter runs on, its output mixed with its input.
        double runGliding(double x)
        {
            advanceRamp();
            // The last step assigns the target instead of adding, so no rounding error remains.
            // The exact comparisons with 0.0 and 1.0 in process and in the callers rely on this.
            if (mixLeft > 0)
                mix = --mixLeft == 0 ? mixTarget : mix + mixStep;
            const double y = run(x);
            // The histories hold the unmixed y, so a fade does not disturb the recursion and the
            // filter is already running when it is faded in.
            return x + mix * (y - x);
        }
        bool gliding() const { return rampLeft > 0 || mixLeft > 0; }
        void advanceRamp()
        {
            if (rampLeft <= 0)
                return;
            if (--rampLeft == 0) {
                for (int k = 0; k < 5; ++k)
                    c[k] = target[k];
            } else {
                for (int k = 0; k < 5; ++k)
                    c[k] += step[k];
            }
        }
        void clear() { x1 = x2 = y1 = y2 = 0.0; }
    };
    Biquad q[2];
    // The input sample not yet passed to A, and A's output not yet passed to B.
    double heldIn = 0.0;
    // These two held samples delay the filtered path by two samples: output n is computed from
    // inputs up to n - 2.
    double heldA = 0.0;
    double wet = 1.0;
    double wetTarget = 1.0;
    double wetStep = 0.0;
    int32_t wetLeft = 0;
};

namespace
{
void toArray(const EqBiquadCoefficients& c, double* out)
{
    out[0] = c.b0;
    out[1] = c.b1;
    out[2] = c.b2;
    out[3] = c.a1;
    out[4] = c.a2;
}
} // namespace

C2BandEqualizerDoublePrecision::C2BandEqualizerDoublePrecision() : block(std::make_unique<Block>()) {}

C2BandEqualizerDoublePrecision::~C2BandEqualizerDoublePrecision() = default;

void C2BandEqualizerDoublePrecision::setCoefficients(const EqBiquadCoefficients& c, int which)
{
    if (which != 0 && which != 1)
        return;
    Block::Biquad& q = block->q[which];
    toArray(c, q.c);
    toArray(c, q.target);
    q.rampLeft = 0;
}

void C2BandEqualizerDoublePrecision::rampCoefficients(const EqBiquadCoefficients& c, int which, int32_t samples)
{
    if (which != 0 && which != 1)
        return;
    Block::Biquad& q = block->q[which];
    double next[5];
    toArray(c, next);
    bool same = true;
    // Compared with the target and not with the present c, so asking again for the same design
    // leaves a running glide alone.
    for (int k = 0; k < 5; ++k)
        same = same && next[k] == q.target[k];
    if (same)
        return;
    if (samples < 1) {
        setCoefficients(c, which);
        return;
    }
    for (int k = 0; k < 5; ++k) {
        q.target[k] = next[k];
        // Starts from the present c, so a new design may arrive in the middle of a glide without a
        // jump. From 1.0 to 2.0 over 4 samples the step is 0.25, giving 1.25, 1.5, 1.75 and then
        // exactly 2.0.
        q.step[k] = (next[k] - q.c[k]) / samples;
    }
    q.rampLeft = samples;
}

EqBiquadCoefficients C2BandEqualizerDoublePrecision::getTargetCoefficients(int which) const
{
    EqBiquadCoefficients c;
    if (which == 0 || which == 1) {
        const double* t = block->q[which].target;
        c = {t[0], t[1], t[2], t[3], t[4]};
    }
    return c;
}

void C2BandEqualizerDoublePrecision::setWet(double wet)
{
    block->wet = wet;
    block->wetTarget = wet;
    block->wetLeft = 0;
}

void C2BandEqualizerDoublePrecision::fadeWet(double target, int32_t samples)
{
    Block& b = *block;
    // The equaliser repeats this call for every block. Without this return each block would
    // restart the fade from the value reached, and it would creep towards the target instead of
    // arriving on time.
    if (target == b.wetTarget)
        return;
    if (samples < 1) {
        setWet(target);
        return;
    }
    b.wetTarget = target;
    b.wetStep = (target - b.wet) / samples;
    b.wetLeft = samples;
}

double C2BandEqualizerDoublePrecision::getWet() const
{
    return block->wet;
}

double C2BandEqualizerDoublePrecision::getWetTarget() const
{
    return block->wetTarget;
}

bool C2BandEqualizerDoublePrecision::isGliding() const
{
    return block->wetLeft > 0 || block->q[0].gliding() || block->q[1].gliding();
}

bool C2BandEqualizerDoublePrecision::isBiquadGliding(int which) const
{
    return (which == 0 || which == 1) && block->q[which].gliding();
}

void C2BandEqualizerDoublePrecision::setBiquadMix(int which, double mix)
{
    if (which != 0 && which != 1)
        return;
    Block::Biquad& q = block->q[which];
    q.mix = mix;
    q.mixTarget = mix;
    q.mixLeft = 0;
}

void C2BandEqualizerDoublePrecision::fadeBiquadMix(int which, double target, int32_t samples)
{
    if (which != 0 && which != 1)
        return;
    Block::Biquad& q = block->q[which];
    if (target == q.mixTarget)
        return;
    if (samples < 1) {
        setBiquadMix(which, target);
        return;
    }
    q.mixTarget = target;
    // A fade turned back halfway continues from the mix reached: from 0.25 back to 1.0 over 100
    // samples the step is 0.0075.
    q.mixStep = (target - q.mix) / samples;
    q.mixLeft = samples;
}

double C2BandEqualizerDoublePrecision::getBiquadMix(int which) const
{
    return which == 0 || which == 1 ? block->q[which].mix : 0.0;
}

// Clears only the signal state. Coefficients, mixes, wet share and running glides stay, so a
// caller that wants a fresh start sets those as well.
void C2BandEqualizerDoublePrecision::reset()
{
    block->q[0].clear();
    block->q[1].clear();
    block->heldIn = 0.0;
    block->heldA = 0.0;
}

bool C2BandEqualizerDoublePrecision::isStateClear() const
{
    const Block& b = *block;
    bool clear = b.heldIn == 0.0 && b.heldA == 0.0;
    for (const Block::Biquad& q : b.q)
        clear = clear && q.x1 == 0.0 && q.x2 == 0.0 && q.y1 == 0.0 && q.y2 == 0.0;
    return clear;
}

// The held samples are kept, because they are part of the path through the stage and not of one
// biquad's recursion.
void C2BandEqualizerDoublePrecision::resetBiquad(int which)
{
    if (which == 0 || which == 1)
        block->q[which].clear();
}

int32_t C2BandEqualizerDoublePrecision::process(float* samples, int32_t count)
{
    if (count <= 0 || samples == nullptr)
        return count;
    Block& b = *block;
    // The plain loop ignores mix and wet, so a share resting at a value other than 1.0 needs the
    // gliding loop even when nothing moves.
    if (isGliding() || b.wet != 1.0 || b.q[0].mix != 1.0 || b.q[1].mix != 1.0) {
        processGliding(samples, count);
    } else {
        // The loop works on local copies, which must be written back afterwards or the next block
        // would start from stale histories.
        Block::Biquad qa = b.q[0];
        Block::Biquad qb = b.q[1];
        double heldA = b.heldA, heldIn = b.heldIn;
        // Biquad A works on the input held from the previous step while B works on A's previous output: the two
        // recursions are independent within a step.
        for (int32_t n = 0; n < count; ++n) {
            // B has to run before heldA is overwritten, and A before heldIn is; swapping them
            // would shorten the delay.
            const double yB = qb.run(heldA);
            heldA = qa.run(heldIn);
            heldIn = samples[n];
            samples[n] = static_cast<float>(yB);
        }
        b.q[0] = qa;
        b.q[1] = qb;
        b.heldA = heldA;
        b.heldIn = heldIn;
    }
    // Once per block is enough, as the values shrink gradually, and it keeps the test out of the
    // sample loop.
    for (Block::Biquad& q : b.q) {
        flushTiny(q.x1);
        flushTiny(q.x2);
        flushTiny(q.y1);
        flushTiny(q.y2);
    }
    flushTiny(b.heldIn);
    flushTiny(b.heldA);
    return count;
}

// Keeps the same order of B, A and held input as the plain loop, so switching between the loops at
// a block boundary does not shift the signal in time.
void C2BandEqualizerDoublePrecision::processGliding(float* samples, int32_t count)
{
    Block& b = *block;
    for (int32_t n = 0; n < count; ++n) {
        if (b.wetLeft > 0)
            b.wet = --b.wetLeft == 0 ? b.wetTarget : b.wet + b.wetStep;
        const double yB = b.q[1].runGliding(b.heldA);
        b.heldA = b.q[0].runGliding(b.heldIn);
        const double x = samples[n];
        b.heldIn = x;
        // At wet 0 this yields the input itself, so a stage that has faded out can leave the chain
        // without a step.
        samples[n] = static_cast<float>(x + b.wet * (yB - x));
    }
}

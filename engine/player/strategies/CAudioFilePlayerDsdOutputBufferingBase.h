#pragma once
// A buffering strategy of the DSD-output player: everything that depends on the kind of source. produce runs on
// the player thread (under the player's input lock): it reads the input and writes the player's ring. render
// runs on the render thread (under the player's render lock): it reads the ring and delivers float samples at
// the output's DSD rate. reset, rebuild and getDelaySeconds run under the render lock too, with the player
// thread stopped or excluded by the input lock. The ring between the halves is single-producer, single-consumer.
//
// render delivers exactly the count asked for while the ring has data: a strategy whose pipeline works in
// quanta (a number of output samples that stands for whole input bytes or units) makes whole quanta and keeps
// what a block does not take for the next one, so a block of any size is served without an apparent underrun.
#include <algorithm>
#include <cstdint>
#include <memory>

class CAudioPlayerInput;
class CRingBufferUnit;
class CSimpleBufferPcm;

class CAudioFilePlayerDsdOutputBufferingBase
{
public:
    /// Largest count a render call is asked for at once (the player's work buffer).
    static constexpr int64_t kMaxRenderCount = 4096;
    /// Ring units kept free of each read: a rate stage followed by an oversampler by F may give up to F outputs
    /// more than the ratio promises, and a rate stage in front of those up to 16 more.
    static constexpr uint64_t kReadMargin = 32;
    /// Largest quantum of any strategy (a 1-bit byte at 8 times the rate, or the interpolator's factor).
    static constexpr int64_t kMaxQuantum = 64;

    explicit CAudioFilePlayerDsdOutputBufferingBase(CRingBufferUnit* ring);
    virtual ~CAudioFilePlayerDsdOutputBufferingBase();
    CAudioFilePlayerDsdOutputBufferingBase(const CAudioFilePlayerDsdOutputBufferingBase&) = delete;
    CAudioFilePlayerDsdOutputBufferingBase& operator=(const CAudioFilePlayerDsdOutputBufferingBase&) = delete;

    /// Clears the filter histories (and what a block left over).
    virtual void reset() = 0;
    /// Group delay of the pipeline in seconds.
    virtual double getDelaySeconds() = 0;
    /// True when the floats delivered are filtered (the source's own bits cannot be passed through).
    virtual bool isFiltering() = 0;
    /// Player thread: reads the input into the ring; returns the output-rate samples the data stands for.
    virtual int64_t produce() = 0;
    /// Player thread, once the input has nothing more: feeds silence through the stages on the player's side of
    /// the ring, which still hold the end of the song, so that it reaches the ring. Returns the output-rate
    /// samples written (0 when nothing is owed or there is no room).
    virtual int64_t produceTail() { return 0; }
    /// Player thread: produceTail still has the end of the song to push out.
    bool hasTail() const { return tailOwed > 0; }
    /// Render thread: delivers count float samples per channel at the output rate; returns the samples
    /// delivered (fewer when the ring ran short; the rest of each plane is zeroed).
    virtual int64_t render(float** planes, int64_t count) = 0;
    /// Builds the pipeline for sourceRate and outputRate.
    virtual void rebuild() = 0;
    /// False when the strategy cannot convert the source rate to the output rate (it then delivers silence
    /// while consuming the ring at the source's pace, so the song still takes its time and ends).
    virtual bool isConversionSupported() const { return true; }

    /// Keeps the input; a different rate rebuilds the pipeline.
    void setInput(CAudioPlayerInput* newInput);
    /// A different rate rebuilds the pipeline; returns the rate in use.
    float setOutputRate(float rate);

    uint64_t getSourceRate() const { return sourceRate; }
    float getOutputRate() const { return outputRate; }
    uint16_t getChannelCount() const { return channelCount; }

protected:
    /// Delivers count samples made by make(planes, n) in whole quanta (n a multiple of quantum, at most
    /// kMaxRenderCount + kMaxQuantum, make returning the samples it made), keeping the rest of the last quantum
    /// for the next call. The planes' tail beyond what was delivered is zeroed.
    template <class Make> int64_t renderInQuanta(float** planes, int64_t count, int64_t quantum, Make&& make);
    /// Player thread: reads as many input frames as make at most `maxUnits` ring units (fewer by a margin, as
    /// a rate stage may round its output up), `ratio` input frames per unit, at most maxFrames; returns the
    /// frames read (0 when there is no room or nothing came).
    int64_t readForRing(float** planes, uint64_t maxUnits, int64_t maxFrames, double ratio);
    /// Player thread: as readForRing, but silence, at most the frames still owed (which it counts off).
    int64_t silenceForRing(float** planes, uint64_t maxUnits, int64_t maxFrames, double ratio);
    /// Silent input frames that push out everything stages of the given delay (seconds) hold: symmetric
    /// filters span twice their delay; the margin covers the delays' rounding to whole samples, and gives the
    /// render side's interpolation the unit after the last one that it interpolates towards.
    uint64_t tailFramesFor(double delaySeconds) const;
    static constexpr uint64_t kTailMargin = 16;
    /// Forgets what a block left over.
    void clearCarry() { carryCount = 0; }
    /// Zeroes each plane from `from` to count.
    void zeroTail(float** planes, int64_t from, int64_t count) const;

    CRingBufferUnit* ring; // not owned
    CAudioPlayerInput* input = nullptr;
    uint16_t channelCount;
    uint64_t sourceRate = 2822400;
    float outputRate = 2822400.0f;
    /// Silent input frames the stages before the ring are owed since the last read (cleared by reset).
    uint64_t tailOwed = 0;

private:
    float** quantumBufferPlanes() const;
    /// Copies n samples per channel from src (at srcOffset) to dst (at dstOffset).
    void copyPlanes(float* const* src, int64_t srcOffset, float* const* dst, int64_t dstOffset, int64_t n) const;

    std::unique_ptr<CSimpleBufferPcm> quantumBuffer; // a block rounded up to whole quanta
    int64_t carryOffset = 0;                         // samples of quantumBuffer not delivered yet
    int64_t carryCount = 0;
};

template <class Make>
int64_t CAudioFilePlayerDsdOutputBufferingBase::renderInQuanta(float** planes, int64_t count, int64_t quantum,
                                                               Make&& make)
{
    if (count <= 0)
        return 0;
    int64_t delivered = 0;
    if (carryCount > 0) {
        const int64_t n = std::min(carryCount, count);
        copyPlanes(quantumBufferPlanes(), carryOffset, planes, 0, n);
        carryOffset += n;
        carryCount -= n;
        delivered = n;
    }
    const int64_t rest = count - delivered;
    if (rest > 0 && quantum > 0) {
        const int64_t whole = rest / quantum * quantum;
        if (whole > 0) {
            float* at[8] = {};
            for (uint16_t ch = 0; ch < channelCount; ++ch)
                at[ch] = planes[ch] + delivered;
            const int64_t made = make(at, whole);
            delivered += made;
            if (made < whole) {
                zeroTail(planes, delivered, count);
                return delivered;
            }
        }
        if (rest > whole) {
            // The last, partial quantum: made whole in the side buffer, the rest kept for the next call.
            const int64_t made = make(quantumBufferPlanes(), quantum);
            const int64_t n = std::min(made, rest - whole);
            copyPlanes(quantumBufferPlanes(), 0, planes, delivered, n);
            delivered += n;
            carryOffset = n;
            carryCount = made - n;
        }
    }
    zeroTail(planes, delivered, count);
    return delivered;
}

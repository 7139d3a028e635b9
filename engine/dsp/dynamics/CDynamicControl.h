#pragma once
// The processing chain applied to float PCM planes before output: DC cut, gain, equaliser, pan,
// fades and a held peak per channel, on up to four channels.
#include <atomic>
#include <cstdint>
#include <memory>

class CDcCutFilter;
class CGainControl;
class CEqControl;
class CPanControl;
class CFadeControl;

/// Parameter interface of the chain (no data of its own).
class CDynamicControlParams
{
public:
    virtual ~CDynamicControlParams() = default;
};

class CDynamicControl : public CDynamicControlParams
{
public:
    static constexpr int kMaxChannels = 4;
    static constexpr float kSilentPeakDb = -200.0f;

    explicit CDynamicControl(int channels);
    ~CDynamicControl() override;
    CDynamicControl(const CDynamicControl&) = delete;
    CDynamicControl& operator=(const CDynamicControl&) = delete;

    virtual float setGainDb(float db);
    virtual float setEqBandGain(unsigned band, float db);
    virtual float setPan(float pan);
    virtual bool setDcCutEnabled(bool enabled);
    /// Fade types: 0 none, 1 linear, 2 squared.
    virtual void setFade(int fadeInType, int fadeOutType, float fadeInSeconds, float fadeOutSeconds);
    virtual float getGainDb() const;
    virtual float getEqBandGain(unsigned band) const;
    virtual float getPan() const;
    virtual bool isDcCutEnabled() const;
    /// The effective fade lengths (after the song-length rule).
    virtual void getFade(int& fadeInType, float& fadeInSeconds, int& fadeOutType, float& fadeOutSeconds) const;
    /// Rate of the samples the chain processes; also the equaliser's design rate.
    virtual void setSampleRate(uint64_t rate);
    /// The channel's held peak in dB (then back to -200); -200 for a channel out of range.
    virtual float takePeak(unsigned channel);
    /// Runs the chain in place on a plane set (a null plane skips its channel).
    virtual uint32_t process(float* const* planes, uint32_t count);
    virtual uint32_t processCopy(const float* const* input, float* const* output, uint32_t count);
    /// 0 silent, 1 something to do, 2 nothing to do.
    virtual int getActivity() const;

    void setFadeStartOffset(double seconds);
    void setFadeSongLength(double seconds);
    void setFadePosition(double seconds);
    void resetPeaks();
    /// Any thread: the filters of the chain (DC cut, equaliser) start their next block from a cleared history, as
    /// after output that did not go through the chain (what they held would sound as a burst out of place).
    void clearFilterHistories();

    uint16_t getChannelCount() const { return channelCount; }
    CFadeControl& getFadeControl() { return *fade; }
    const CFadeControl& getFadeControl() const { return *fade; }
    CEqControl& getEqControl() { return *eq; }

protected:
    uint16_t channelCount;
    std::unique_ptr<CDcCutFilter> dcCut;
    std::unique_ptr<CGainControl> gain;
    std::unique_ptr<CEqControl> eq;
    std::unique_ptr<CPanControl> pan;
    std::unique_ptr<CFadeControl> fade;
    std::atomic<float> heldPeaks[kMaxChannels];
};

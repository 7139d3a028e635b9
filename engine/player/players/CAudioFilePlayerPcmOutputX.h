#pragma once
// The file player of a device in PCM mode. The player thread reads the input as float planes, converts its
// rate to the device rate and writes a lock-free ring; the render thread reads the ring, runs the player chain
// (gain, equaliser, fades, volume, peaks) and clamps to -1.0 .. 1.0. A DSD input is read as floats at its 1-bit
// rate and decimated by the same converter, with 512-frame fades at its start and end.
#include "engine/player/players/CAudioFilePlayerBase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CRealTimeFsConverterPcmOutputBase;
class CRingBufferPcm;
class CSimpleBufferPcm;

class CAudioFilePlayerPcmOutputX : public CAudioFilePlayerBase
{
public:
    static constexpr uint64_t kRingFrames = 1048576;
    static constexpr uint64_t kReadFrames = 65536;
    static constexpr uint64_t kConvertFrames = 4096;
    /// Most output frames asked of one fill.
    static constexpr uint64_t kMaxFillFrames = kConvertFrames - 1;
    static constexpr uint64_t kPrefillFrames = 0x40000;
    static constexpr uint64_t kOpticalPrefillFrames = 0xC0000;
    static constexpr int64_t kDsdFadeFrames = 512;
    /// Length of the ramps around a jump (a relocation, a stop, a change of song): the music fades out over
    /// this time before the output goes silent and fades in over it when it starts again mid-stream, or starts
    /// inside a song at all (a first play at a stored position).
    static constexpr double kJumpRampSeconds = 0.005;
    /// Most frames a ramp around a jump lasts (5 ms at 384 kHz fits).
    static constexpr uint64_t kMaxJumpRampFrames = 2048;

    CAudioFilePlayerPcmOutputX(int channels, VRLPlayerListener* playerListener);
    ~CAudioFilePlayerPcmOutputX() override;

    void run() override;
    void startThread(int priority) override;
    double locate(double seconds) override;
    void configureConversion(bool highQuality) override;
    int64_t processBlock(float** outputs, int64_t count) override;
    int64_t renderSilence(float** outputs, int64_t count, int64_t offset) override;
    int getThreadPriority() override { return 3; }
    bool isInputExhausted() override;
    bool hasOutputToPlayOut() override;
    void flushRing() override;
    double getBufferFillPercent() override;
    int64_t renderOutput(const float** inputs, float** outputs, int64_t numSamples) override;
    int64_t renderFadeOut(float** outputs, int64_t count) override;
    bool isFadeOutPending() override;
    void renderWhileBusy(float** outputs, int64_t count) override;
    /// True once the output is at rest: the last block played no music and no fade-out waits to be played.
    bool isOutputMuted() override;
    bool isOutputFading() override;
    void discardStaleOutput() override;

    /// The converter in use (its class tells the quality); for tests and tools.
    const CRealTimeFsConverterPcmOutputBase* getConverter() const { return converter.get(); }
    uint64_t getPrefillFrames() const { return prefillFrames.load(std::memory_order_relaxed); }
    double getConversionRatio() const { return conversionRatio.load(std::memory_order_relaxed); }

protected:
    /// Player thread: one read, conversion and ring write. Returns false when the input delivered nothing.
    bool fill();
    /// Player thread, once the input has nothing more: pushes what the converter still holds out into the ring
    /// (silence in, the end of the song out), so that the song is heard to its last frame.
    void drainConverter();
    /// Under inputLock: writes converted frames still waiting from the last fill; true when none is left.
    bool writePending();
    /// Under inputLock: publishes whether converted frames or a converter tail are still to reach the ring.
    void publishOutputOwed();
    /// Under inputLock and renderLock, when the input is read again from a new place (a relocation, a thread
    /// start): the ring is emptied after keeping its fade-out, the converter and what waited for the ring are
    /// dropped. When the music that follows is to fade in, the fade is applied to the input, before the
    /// converter: the converter's first output frames are its start-up, and a fade spent on them would leave
    /// the music to come in with a step.
    void restartInput();
    /// Under inputLock: the fade-in of the input after a restart, on the frames just read.
    void applyInputRamp(float* const* planes, int64_t frames);
    /// Frames of one ramp around a jump at the current output rate.
    uint64_t jumpRampFrames() const;
    /// Under renderLock, before the ring is emptied: when the last block played music, the next frames of the
    /// ring become the fade-out that the render thread plays before the silence, and the next music that plays
    /// fades in.
    void keepFadeOut();
    /// Under renderLock: empties the ring after keeping its fade-out.
    void flushRingKeepingFadeOut();

    std::atomic<double> conversionRatio{1.0};
    int64_t fadePosition = 0; // inputLock
    std::atomic<uint64_t> prefillFrames{kPrefillFrames};
    std::unique_ptr<CRingBufferPcm> ring;
    std::unique_ptr<CSimpleBufferPcm> readBuffer;
    std::unique_ptr<CSimpleBufferPcm> convertBuffer;
    std::unique_ptr<CRealTimeFsConverterPcmOutputBase> converter; // inputLock
    // Converted frames that did not fit the ring in the last fill: written first by the next one (inputLock).
    uint64_t pendingFrames = 0;
    uint64_t pendingOffset = 0;
    // Input frames of silence that push the converter's delay line out (inputLock): tailFrames for the pair in
    // use, tailOwed still to feed since the last frame read.
    uint64_t tailFrames = 0;
    uint64_t tailOwed = 0;
    // Pending frames or a tail are still to reach the ring: the input is not exhausted before they have played.
    std::atomic<bool> outputOwed{false};
    // The fade-in of the input after a restart (inputLock): frames done of inputRampTotal (0: none running).
    uint64_t inputRampDone = 0;
    uint64_t inputRampTotal = 0;

    // Ramps around jumps (renderLock): the fade-out waiting to be played and how much of it was played, whether
    // the last block played music, and how far the fade-in of the music that follows has come (rampInTotal 0:
    // none running).
    std::vector<std::vector<float>> fadeOut;
    uint64_t fadeOutFrames = 0;
    uint64_t fadeOutPlayed = 0;
    bool lastBlockPlayedMusic = false;
    bool rampInArmed = false;
    // The last relocation went inside a track: the music from there fades in too, also when nothing played before.
    bool rampInAtPosition = false;
    uint64_t rampInDone = 0;
    uint64_t rampInTotal = 0;
    // The ring's content since the last restart carries its own fade-in (applied to the input): the render side
    // does not fade it again.
    bool ringStartsRamped = false;
    // Render thread only: the last frame written, so that a block that finds the chain held glides to silence
    // from where the output stood instead of jumping, and the music after it fades in.
    std::vector<float> lastOutput;
    bool rampAfterBusy = false;
    // Published under renderLock for other threads: the last block rendered played no music and no fade-out is
    // waiting (a stop has been heard to its end).
    std::atomic<bool> outputAtRest{true};
};

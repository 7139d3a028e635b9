#pragma once
// Two DSD byte rings filled side by side (0 modulated, 1 direct); the reader moves from one to the other
// at a chosen point. The reader trails the writer by 512 bytes, the look-ahead of the switch search, which may
// rewrite the bytes of the current ring it will still read before the change (so the output glides across).
#include <cstdint>
#include <memory>

class CDsdParallelBufferSwitch
{
public:
    enum State : int32_t {
        kIdle = 0,
        kSwitchRequested = 1,
        kCountdownFixed = 2,
        kCountdownToSearch = 3,
        kCountdownToFound = 4,
    };
    static constexpr int64_t kRingSize = 4096;
    static constexpr int64_t kLookAhead = 512;
    /// Bytes read before the search runs again on a later window when no switch was found in one: longer than a
    /// DSD256 DoP period of 4096 frames, so that a channel searches at most once in such a period.
    static constexpr int64_t kRetryBytes = 16384;
    /// The switch search's paths kept at every bit, and its error weighting's sections.
    static constexpr int kBeam = 8;
    static constexpr int kSections = 5;
    /// The search's paths sit four to a row of single-precision lanes.
    typedef float Lane __attribute__((vector_size(16)));
    static constexpr int kRows = kBeam / 4;
    static_assert(kBeam % 4 == 0, "the paths fill whole lane rows");

    CDsdParallelBufferSwitch();
    ~CDsdParallelBufferSwitch();
    CDsdParallelBufferSwitch(const CDsdParallelBufferSwitch&) = delete;
    CDsdParallelBufferSwitch& operator=(const CDsdParallelBufferSwitch&) = delete;

    /// Rings back to silence and the indices to their start; the current source stays.
    void reset();
    /// Switches to source after bits / 8 more bytes have been read (at once below 8 bits or when current).
    void select(int64_t source, int64_t bits);
    /// Like select, but after the countdown searches the next 512 bytes for the best switch point. When the search
    /// finds none: with mayWait, it searches again after kRetryBytes more bytes, and so on (a change that can wait,
    /// such as the return to the file's own bits); without, the output changes over at once, leaving a small step
    /// (a change that cannot wait: a fade or a conversion that only the other stream carries is starting).
    void selectAtBestPoint(int64_t source, int64_t bits, bool mayWait);
    /// Marks a switch as wanted; the owner starts it later.
    void requestSwitch(int64_t source);

    int64_t getCurrentSource() const { return currentSource; }
    int32_t getState() const { return state; }
    int64_t getCountdown() const { return countdown; }
    /// Bytes written and not yet read, look-ahead included.
    int64_t getFill() const;
    /// Contiguous free bytes from the write index.
    int64_t getWritableBytes() const;
    int64_t getRingSize() const { return kRingSize; }
    uint8_t* getWritePointer(int64_t source);
    void advanceWrite(int64_t bytes);
    /// Reads bits / 8 bytes as far as they are readable; returns the bits read.
    int64_t read(uint8_t* output, int64_t bits);
    /// Plans the change to the other ring over the look-ahead window: rewrites the current ring's bytes before the
    /// switch so that the output glides onto the other stream without a step in the audio band (each bit the other
    /// stream's or its opposite, chosen by a beam search), and returns the offset (0 to 511) after the read index at
    /// which the output reads from the other ring. Returns -1, rewriting nothing, when no path followed the target
    /// (loud high tones can throw every path off): a change there would leave a step. Runs where it is called (the
    /// audio thread), without allocating.
    int64_t findSwitchPoint();

private:
    int64_t getReadable() const;
    void toggle();

    /// Whether the searching switch may wait for a later window when a search finds no switch point.
    bool mayWaitForPoint = false;
    /// Handles a search that found no switch point: a later search, or the change at once (returns whether so).
    bool lostHold();

    int32_t state;
    int64_t countdown;
    uint64_t writeIndex;
    uint64_t readIndex;
    int64_t currentSource;
    std::unique_ptr<uint8_t[]> storage;
    uint8_t* rings[2];
    // Work space of the switch search (allocated here: the search runs on the audio thread).
    struct BeamPaths {
        Lane z[kSections][kRows]; // the weighting's states, path by path
        Lane cost[kRows];
    };
    std::unique_ptr<float[]> targetScratch;   // per bit of the window
    std::unique_ptr<BeamPaths[]> beamScratch; // two generations of paths
    std::unique_ptr<uint8_t[]> traceScratch;  // per bit and kept path: its parent, and whether it flipped the bit
    std::unique_ptr<uint8_t[]> windowScratch; // the chosen bytes
};

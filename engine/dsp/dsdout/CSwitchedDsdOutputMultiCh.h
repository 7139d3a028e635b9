#pragma once
// The DSD-output player's last stage: per channel direct muted, direct or re-modulated, switched
// without a click. Channels are grouped four to a CSwitchedDsdOutputQuad.
//
// Threads: process (or processQuad, one thread per group of quads) runs on the audio thread; the other operations
// may come from any thread. setChannelMode and resetAll only post requests, which the processing thread carries out
// at the start of its next block, before the block's first sample: a mode change or a reset never lands inside a
// block (the modulator loads its state at a block's start and stores it at its end). Several requests for one
// channel between two blocks leave the last; a reset drops the mode requests posted before it. The status queries
// read what the last block left, except that a pending reset already reads as every channel direct and muted.
#include "engine/dsp/dsdout/CDsdOutputControl.h"
#include "engine/dsp/dsdout/CQuadChDspChAdjuster.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CSwitchedDsdOutputQuad;

class CSwitchedDsdOutputMultiCh : public CDsdOutputControl
{
public:
    explicit CSwitchedDsdOutputMultiCh(int16_t channels);
    ~CSwitchedDsdOutputMultiCh() override;
    CSwitchedDsdOutputMultiCh(const CSwitchedDsdOutputMultiCh&) = delete;
    CSwitchedDsdOutputMultiCh& operator=(const CSwitchedDsdOutputMultiCh&) = delete;

    bool isChannelDirect(int channel) override;
    bool isChannelDirectMuted(int channel) override;
    bool isChannelOverloaded(int channel) override;
    int process(const float* const* input, uint8_t* const* output, int count) override;
    int processQuad(const float* const* input, uint8_t* const* output, int count, int firstChannel) override;
    /// Requests the mode for the next block.
    void setChannelMode(int mode, int channel) override;
    /// 8208: the delay line, the 512-byte look-ahead in bits and the generator's two bytes.
    int getExtraLength() override;

    /// Requests every channel back to direct and muted, with cleared lines and modulator, for the next block.
    void resetAll();

private:
    enum Status : uint8_t { DirectBit = 1, MutedBit = 2 };
    static constexpr int kNoRequest = -1;

    /// Processing side: carries out the requests for the channels of one quad, before it processes.
    void applyRequests(int quad);
    /// Processing side: publishes the lane states of one quad for the status queries.
    void publishStatus(int quad);
    bool resetPending(int quad) const;

    std::unique_ptr<CQuadChDspChAdjuster> adjuster;
    std::vector<CSwitchedDsdOutputQuad*> quads; // owned by the adjuster
    int channelCount;
    std::unique_ptr<std::atomic<int>[]> modeRequests; // per channel, kNoRequest or a mode
    std::unique_ptr<std::atomic<uint8_t>[]> status;   // per channel, Status bits
    std::atomic<uint32_t> resetGeneration{0};
    std::unique_ptr<std::atomic<uint32_t>[]> appliedReset; // per quad, the generation carried out
};

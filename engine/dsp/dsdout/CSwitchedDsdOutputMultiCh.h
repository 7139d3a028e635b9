#pragma once
// The DSD-output player's last stage: per channel direct muted, direct or re-modulated, switched
// without a click. Channels are grouped four to a CSwitchedDsdOutputQuad.
#include "dsdout/CDsdOutputControl.h"
#include "dsdout/CQuadChDspChAdjuster.h"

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
    void setChannelMode(int mode, int channel) override;
    /// 8208: the delay line, the 512-byte look-ahead in bits and the generator's two bytes.
    int getExtraLength() override;

    void resetAll();

private:
    std::unique_ptr<CQuadChDspChAdjuster> adjuster;
    std::vector<CSwitchedDsdOutputQuad*> quads; // owned by the adjuster
};

#pragma once
// Connects the equaliser model to the playback host: the model's host operations forwarded to the host of the
// holder (VRLHost::getInstance), so presets, the switch and the stored setting reach the current player, and the
// switch reads as unavailable while the host bypasses the equaliser (DSD output, high rates on older devices).
// Every program that makes the host connects the model through connectSharedModel, right after acquiring it.
#include "app/services/VRLEQManager.h"

#include <array>

class VRLHostEQControl : public VRLEQHostControl
{
public:
    /// Installs a control on the holder's host as the shared model's host, creates the shared model when it does
    /// not exist yet (which reads the stored setting and pushes it to the host) and returns it; the host has the
    /// model push its gains again whenever its device starts (another player, another rate). Main thread.
    static VRLEQManager* connectSharedModel();
    /// Gives the shared model a detached host again (before the host is released).
    static void disconnectSharedModel();

    bool isEQBypassed() override;
    float getEQMasterGain() override;
    void setEQMasterGain(float gainDb) override;
    float getEQBandGain(int band) override;
    void setEQBandGain(float gainDb, int band) override;

private:
    // What the model last set, answered while no host exists (so the model never pushes the same value twice
    // into nothing, and a host made later can be given them).
    float master = 0.0f;
    std::array<float, VRL10BandEQParameter::bandCount> bands{};
};

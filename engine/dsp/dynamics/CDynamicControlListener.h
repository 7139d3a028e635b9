#pragma once
// Receives the total output gain (trim + gain + volume, dB) whenever a dynamic control changes it.

class CDynamicControlListener
{
public:
    virtual ~CDynamicControlListener() = default;

    /// Called with the new total gain in dB, while the control's lock is held.
    virtual void onGainChanged(float totalGainDb) = 0;
};

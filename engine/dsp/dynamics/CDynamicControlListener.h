#pragma once
// Receives the total output gain (trim + gain + volume, dB) whenever a dynamic control changes it.

class CDynamicControlListener
{
public:
    virtual ~CDynamicControlListener() = default;

    /// Called with the new total gain in dB on the thread that changes it, never while the audio thread could be
    /// waiting for the caller; an implementation must not block for long.
    virtual void onGainChanged(float totalGainDb) = 0;
};
